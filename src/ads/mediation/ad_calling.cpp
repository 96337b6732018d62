/*
 * Registers AdType and AdCalling for reflection; showAd ignores its argument.
 */
#include "ads/mediation/ad_calling.h"

#include "platform/core/reflect.h"

namespace ads {

void AdCalling::showAd(AdType) {}

REFLECT_ENUM(AdType, SELECTION, GP, EXIT)
REFLECT(AdCalling)

}  // namespace ads
