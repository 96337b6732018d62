/*
 * Offers the Orrery banner as an ad route and drives it through load, show and hide. Awake
 * registers the route, and Start publishes the instance that the route callbacks use and
 * initialises the package. A show request starts a coroutine that polls until the placement is
 * ready. The package's callbacks then report back, and two of them set the manager's
 * is_orrerybanner flag, which the route reads as its readiness.
 */
#include "ads/mediation/orrery_ads.h"

#include "ads/config/ad_ids.h"
#include "ads/mediation/ad_routes.h"
#include "ads/mediation/ads_main_manager_controller.h"
#include "ads/mediation/network_clients.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"

namespace ads {

using engine::Debug;

engine::Ref<AdsOrreryAdsController> AdsOrreryAdsController::instance;
engine::Ref<OrreryBanner> OrreryBanner::BannerAds_ins;

namespace {
engine::OrreryClient* Orrery() {
    engine::AdNetworks* n = AdPackages();
    return n ? &n->orrery() : nullptr;
}

void SetManagerBanner(bool shown) {
    if (AdsMainManagerController* m = AdsMainManagerController::instance)
        m->is_orrerybanner = shown;
}
}  // namespace

void AdsOrreryAdsController::Awake() {
    instance = this;
}

void OrreryBanner::Awake() {
    bannerRoute_ = AdRoutes::Register(
        AdRouteKind::Banner, {"orrery",
                              [] {
                                  // Readiness is the manager's flag, not the package's IsReady:
                                  // OnBannerShow sets it and OnLoadError clears it. Without a
                                  // manager the route is not ready.
                                  AdsMainManagerController* m = AdsMainManagerController::instance;
                                  return m && m->is_orrerybanner;
                              },
                              [] {
                                  if (OrreryBanner* b = BannerAds_ins.get()) b->ShowOrreryBanner();
                              },
                              [] {
                                  if (OrreryBanner* b = BannerAds_ins.get()) b->LoadBanner();
                              },
                              "ADShow Banner orrery",
                              {},
                              {}});
}

void OrreryBanner::Start() {
    orrerybannershow = false;
    // Set here and not in Awake, so a route callback that runs before Start finds no instance and
    // does nothing.
    BannerAds_ins = this;
    if (engine::OrreryClient* o = Orrery()) {
        StartPackage(o->client());
        o->Initialize(AdIDs::OrreryAdID.value_or(""));
    }
}

void OrreryBanner::ShowOrreryBanner() {
    orrerybannershow = true;
    StartCoroutine(ShowBannerWhenReady());
}

engine::Routine OrreryBanner::ShowBannerWhenReady() {
    // The package is asked again at every poll: it may be replaced (or gone) meanwhile.
    engine::OrreryClient* o = nullptr;
    for (;;) {
        o = Orrery();
        // With no package at all the loop keeps waiting too, so a package that appears later is
        // still used.
        if (o && o->IsReady(kPlacement)) break;
        co_await engine::WaitForSeconds(0.5f);
    }
    // Callbacks may come after this banner is gone (a scene change): they then do nothing.
    engine::Ref<OrreryBanner> self(this);
    o->ShowBanner(
        kPlacement,
        [self] {
            if (OrreryBanner* b = self.get()) b->OnBannerShow();
        },
        [self] {
            if (OrreryBanner* b = self.get()) b->OnBannerHide();
        });
}

void OrreryBanner::HideBanner() {
    // The package is told to hide even if no show was recorded. A ShowBannerWhenReady still
    // polling does not look at this flag and will show the banner later.
    orrerybannershow = false;
    if (engine::OrreryClient* o = Orrery()) o->HideBanner(kPlacement);
}

void OrreryBanner::LoadBanner() {
    engine::OrreryClient* o = Orrery();
    if (!o) return;
    engine::Ref<OrreryBanner> self(this);
    o->LoadBanner(
        kPlacement,
        [self] {
            if (OrreryBanner* b = self.get()) b->OnLoad();
        },
        [self](const std::string& message) {
            if (OrreryBanner* b = self.get()) b->OnLoadError(message);
        });
}

void OrreryBanner::OnBannerShow() {
    Debug::Log("orreryBannerShow");
    SetManagerBanner(true);
}

// The manager's flag is left as it is, so a hide alone does not make the route unready.
void OrreryBanner::OnBannerHide() {
    Debug::Log("orreryBannerhide");
}

void OrreryBanner::OnLoad() {
    Debug::Log("orreryBannerLoad");
}

void OrreryBanner::OnLoadError(const std::string&) {
    Debug::Log("orreryBannerLoad error");
    // Clearing the flag makes the route report not ready, until a later OnBannerShow sets it
    // again.
    SetManagerBanner(false);
}

REFLECT(AdsOrreryAdsController, methods(show_interestAd, ShowRewardedAd))
REFLECT(OrreryBanner, fields(orrerybannershow),
        methods(ShowOrreryBanner, ShowBannerWhenReady, HideBanner, LoadBanner, OnBannerShow,
                OnBannerHide, OnLoad, OnLoadError))

}  // namespace ads
