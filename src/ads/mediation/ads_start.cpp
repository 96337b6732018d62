#include "ads/mediation/ads_start.h"

#include "platform/core/log.h"
#include "platform/core/reflect.h"

namespace ads {

bool AdsStart::onetime = true;

void AdsStart::Awake() {
    if (onetime) onetime = false;
}

void AdsStart::Start() {}
void AdsStart::showmovie() {}
void AdsStart::levelload() {}
void AdsStart::printpackages() {}
std::string AdsStart::GetProductName(const std::string& s) {
    return s;
}
void AdsStart::get_bundleindetifier() {}
void AdsStart::get_domainname() {}
void AdsStart::get_siteurl() {}

REFLECT(AdsStart, fields(maintext),
        methods(showbanner, hidebanner, show_interestial, get_gpend, get_exit, get_rewardvideo,
                showmovie, levelload, printpackages, get_bundleindetifier, get_domainname,
                get_siteurl))

}  // namespace ads
