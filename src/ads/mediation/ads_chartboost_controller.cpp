#include "ads/mediation/ads_chartboost_controller.h"

#include "platform/core/log.h"
#include "platform/core/reflect.h"

namespace ads {

engine::Ref<AdsChartboostController> AdsChartboostController::instance;

void AdsChartboostController::Awake() {
    instance = this;
}

void AdsChartboostController::Start() {}
void AdsChartboostController::OnDisable() {
    videoCompleted_.Reset();
}
void AdsChartboostController::cacherewardedvideo() {}
void AdsChartboostController::casheinstertital() {}
void AdsChartboostController::showinstertitial() {}
void AdsChartboostController::showrewardedvideo() {}
bool AdsChartboostController::is_Chartboost_interestAvailable() const {
    return false;
}
bool AdsChartboostController::is_Chartboost_VideoAvailable() const {
    return false;
}

REFLECT(AdsChartboostController, methods(cacherewardedvideo, casheinstertital, showinstertitial,
                                         showrewardedvideo, latestart))

}  // namespace ads
