#pragma once
// Applies the "IDs" elements of a parsed configuration document to the state, in document order,
// and switches the document type after each (Local -> AGlobal -> Global).

#include <string>

namespace pugi {
class xml_document;
}

namespace ads::detail {

// False at the first element that fails, with `why`; what was assigned before stays.
[[nodiscard]] bool ReadIdsElements(const pugi::xml_document& doc, std::string& why);

}  // namespace ads::detail
