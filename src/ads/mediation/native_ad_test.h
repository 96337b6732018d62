#pragma once
// The holder of a native-ad panel: the panel's parts as the scene names them, and the static
// flags the main menu and the configuration loader touch. No operation of this build fills the
// panel; nothing sets NativeLoaded.

#include "platform/core/game_object.h"
#include "platform/ui/widgets.h"

namespace ads {

class NativeAdTest : public engine::Behaviour {
  public:
    enum class NativeAdtype {
        Simple = 0,
        Splashloading = 1,
        Panel = 2,
        StartSplash = 3,
        Levelloading = 4,
        Exit = 5,
        Success = 6,
        Fail = 7,
        Pause = 8,
        FullScreen = 9,
    };
    enum class Adplacementtype {
        SplashLeft = 0,
        SplashRight = 1,
        LoadingLeft = 2,
        LoadingRight = 3,
        Pause = 4,
        Success = 5,
        Fail = 6,
        Exit = 7,
        CommericalBreak = 8,
        TimeUp = 9,
        FullScreen = 10,
    };

    static engine::Ref<NativeAdTest> native_ins;
    static bool native_Start;
    static bool nativeShowing;
    static bool IsPanelShowing;
    static bool NativeLoaded;

    // The panel's parts. The Audience Network native-ad object is never created in this build,
    // so there is none to hold.
    engine::Ref<engine::Text> socialContext;
    engine::Ref<engine::Text> advertiserName;
    engine::Ref<engine::Text> body;
    engine::Ref<engine::Text> sponsored;
    engine::Ref<engine::RawImage> mediaView;
    engine::Ref<engine::RawImage> iconImage;
    engine::Ref<engine::Button> callToActionButton;
    engine::Ref<engine::Button> closeButton;
    engine::Ref<engine::Button> imageButton;
    engine::Ref<engine::GameObject> adChoices;
    NativeAdtype nativetype = NativeAdtype::Simple;
    Adplacementtype Adplace = Adplacementtype::SplashLeft;
    bool admobFail = false;
    bool fbFail = false;

    void Awake() override;
    void OnEnable() override {}
    void Start() override {}
    void OnDisable() override {}
    void OnDestroy() override {}

    void showfbNative() {}
    void showGif() {}
    void add_buttonOnimage() {}
};

}  // namespace ads
