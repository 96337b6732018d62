/*
 * Expands the two field lists once into static definitions and once into Reset()'s assignments, so
 * both give a field the same initial value.
 */
#include "ads/config/ad_ids.h"

namespace ads {

#define ADS_DEFINE_TEXT(name, initial) OptText AdIDs::name = initial;
#define ADS_DEFINE_INT(name, initial) int AdIDs::name = initial;
ADS_ADIDS_TEXT_FIELDS(ADS_DEFINE_TEXT)
ADS_ADIDS_INT_FIELDS(ADS_DEFINE_INT)
#undef ADS_DEFINE_TEXT
#undef ADS_DEFINE_INT

void AdIDs::Reset() {
#define ADS_RESET(name, initial) name = initial;
    ADS_ADIDS_TEXT_FIELDS(ADS_RESET)
    ADS_ADIDS_INT_FIELDS(ADS_RESET)
#undef ADS_RESET
}

}  // namespace ads
