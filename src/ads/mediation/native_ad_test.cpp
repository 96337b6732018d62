#include "ads/mediation/native_ad_test.h"

#include "platform/core/reflect.h"

namespace ads {

bool NativeAdTest::native_Start = false;
bool NativeAdTest::nativeShowing = false;
bool NativeAdTest::IsPanelShowing = false;
bool NativeAdTest::NativeLoaded = false;

REFLECT_STATIC(NativeAdTest, native_Start)

}  // namespace ads
