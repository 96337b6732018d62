/*
 * Gives the two scene helpers their static access points. Each Start stores its own object, so a
 * reference is unset until then and a later object replaces an earlier one. Reflection exposes the
 * banner positions.
 */
#include "ads/mediation/ad_helpers.h"

#include "platform/core/reflect.h"

namespace ads {

engine::Ref<AdCallingHelper> AdCallingHelper::AdCallingHelper_ins;
bool AdCallingHelper::PanelActivate = false;
engine::Ref<AdsUtils> AdsUtils::instance;

void AdCallingHelper::Start() {
    AdCallingHelper_ins = this;
}

void AdsUtils::Start() {
    instance = this;
}

using AdsUtilsBannerPosition = AdsUtils::BannerPosition;
using AdsUtilsBIGBannerPosition = AdsUtils::BIGBannerPosition;
REFLECT_ENUM(AdsUtilsBannerPosition, BOTTOM, TOP)
REFLECT_ENUM(AdsUtilsBIGBannerPosition, LEFT, RIGHT)
REFLECT(AdCallingHelper, methods(HideBigBanner))
REFLECT(AdsUtils, fields(GameBannerPositionObj, GameBIGBannerPositionObj))

}  // namespace ads
