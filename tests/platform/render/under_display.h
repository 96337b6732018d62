#pragma once
// Moved to support/display_test.h; kept so that older includes still build.

#include "support/display_test.h"
