/*
 * Holds the storage of one static flag, initially false, and reflects it.
 */
#include "ads/promo/full_inster_image_controller.h"

#include "platform/core/reflect.h"

namespace ads {

bool FullInster_ImageController::isLoadingScene = false;

REFLECT_STATIC(FullInster_ImageController, isLoadingScene)

}  // namespace ads
