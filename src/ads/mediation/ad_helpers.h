#pragma once
// The small helpers of the ad layer: AdCallingHelper and AdsUtils, which holds the banner
// positions the scene sets. AdCalling is in ad_calling.h, NativeAdTest in native_ad_test.h,
// the ad test screen AdsStart in ads_start.h.

#include "platform/core/game_object.h"

namespace ads {

class AdCallingHelper : public engine::Behaviour {
  public:
    static engine::Ref<AdCallingHelper> AdCallingHelper_ins;
    // Nothing reads it.
    static bool PanelActivate;

    void Start() override;
    void HideBigBanner() {}
};

class AdsUtils : public engine::Behaviour {
  public:
    enum class BannerPosition { BOTTOM = 0, TOP = 1 };
    enum class BIGBannerPosition { LEFT = 0, RIGHT = 1 };

    static engine::Ref<AdsUtils> instance;

    // Set on the scene object. Only the banner position is read, by the AppLovin banner.
    BannerPosition GameBannerPositionObj = BannerPosition::BOTTOM;
    BIGBannerPosition GameBIGBannerPositionObj = BIGBannerPosition::LEFT;

    void Start() override;
};

}  // namespace ads
