#include "platform/core/world.h"
