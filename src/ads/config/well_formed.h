#pragma once
// The well-formedness rules of XML 1.0 that the XML reader does not enforce, checked on the text
// before it is parsed: one root element and nothing but comments, processing instructions and
// white space around it, an XML declaration only at the very start, matching end tags, unique
// attributes without "<" in their values, references to characters only (and to the five
// predefined entities), and only characters XML allows, in UTF-8. A document type declaration
// is refused outright; the documents have none.

#include <string>
#include <string_view>

namespace ads::detail {

// True when `text` is a well-formed document nested at most `maxDepth` elements deep. Otherwise
// false with `why` set to one line naming the first fault and its byte offset.
[[nodiscard]] bool CheckWellFormed(std::string_view text, int maxDepth, std::string& why);

}  // namespace ads::detail
