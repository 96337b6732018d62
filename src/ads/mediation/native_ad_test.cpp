/*
 * Holds the static state of the native-ad panel and registers its enums, fields and methods for
 * reflection. Awake publishes the object through native_ins, which other code must test before
 * use, since there may be no holder.
 */
#include "ads/mediation/native_ad_test.h"

#include "platform/core/reflect.h"

namespace ads {

engine::Ref<NativeAdTest> NativeAdTest::native_ins;
// The flags belong to the class, so they outlast a scene change; Awake clears just the two
// per-object failure flags.
bool NativeAdTest::native_Start = false;
bool NativeAdTest::nativeShowing = false;
bool NativeAdTest::IsPanelShowing = false;
bool NativeAdTest::NativeLoaded = false;

void NativeAdTest::Awake() {
    admobFail = false;
    fbFail = false;
    native_ins = this;
}

using NativeAdTestNativeAdtype = NativeAdTest::NativeAdtype;
using NativeAdTestAdplacementtype = NativeAdTest::Adplacementtype;
REFLECT_ENUM(NativeAdTestNativeAdtype, Simple, Splashloading, Panel, StartSplash, Levelloading,
             Exit, Success, Fail, Pause, FullScreen)
REFLECT_ENUM(NativeAdTestAdplacementtype, SplashLeft, SplashRight, LoadingLeft, LoadingRight, Pause,
             Success, Fail, Exit, CommericalBreak, TimeUp, FullScreen)
REFLECT(NativeAdTest,
        fields(socialContext, advertiserName, body, sponsored, mediaView, iconImage,
               callToActionButton, closeButton, imageButton, adChoices, nativetype, Adplace),
        methods(showfbNative, showGif, add_buttonOnimage))
REFLECT_STATIC(NativeAdTest, native_Start)

}  // namespace ads
