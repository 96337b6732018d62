#pragma once
// The ad test screen: buttons that print what the configuration holds and open store pages.

#include <string>

#include "platform/core/game_object.h"
#include "platform/ui/widgets.h"

namespace ads {

class AdsStart : public engine::Behaviour {
  public:
    // True at the start of the process.
    static bool onetime;

    engine::Ref<engine::Text> maintext;

    void Awake() override;
    void Start() override;

    void showbanner() {}
    void hidebanner() {}
    void show_interestial() {}
    void get_gpend() {}
    void get_exit() {}
    void get_rewardvideo() {}
    void showmovie();
    void levelload();
    void printpackages();
    // The file name without its extension of an address's last path segment; `s` unchanged when
    // it lacks a "/" or a ".".
    static std::string GetProductName(const std::string& s);
    void get_bundleindetifier();
    void get_domainname();
    void get_siteurl();

  private:
    void SetText(const std::string& text);
};

}  // namespace ads
