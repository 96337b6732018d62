/*
 * Defines the shared mission index and registers it for reflection.
 */
#include "frontend/global_scripts.h"

#include "platform/core/reflect.h"

namespace frontend {

int GlobalScripts::CurrLevelIndex = 0;

REFLECT_STATIC(GlobalScripts, CurrLevelIndex)

}  // namespace frontend
