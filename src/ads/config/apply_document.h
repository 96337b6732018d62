#pragma once
// Writes the "IDs" elements of a read configuration document into the state, row by row in
// document order, and switches the document type after each (Local -> AGlobal -> Global).

#include <string>

#include "ads/config/config_document.h"

namespace ads::detail {

// False at the first element that fails, with `why`; what was assigned before stays.
[[nodiscard]] bool ApplyIdsElements(const ConfigDocument& doc, std::string& why);

}  // namespace ads::detail
