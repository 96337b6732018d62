#include "ads/mediation/ads_main_manager_controller.h"

namespace ads {

AdEvent AdsMainManagerController::crossbtn;

}  // namespace ads
