/*
 * Storage for two hooks, empty at start and so answering false.
 */
#include "ads/promo/house_promos.h"

namespace ads {

std::function<bool()> HousePromos::gifsHeld;
std::function<bool()> HousePromos::firstFullImageCached;

}  // namespace ads
