#pragma once
// A configuration document read as a value: the text checked and parsed into the root's child
// elements with their attributes, or the reason it is refused. Nothing else is touched, so the
// game, vekdoc and the fuzz target read a text the same way and the state is written in one
// step afterwards (QuorvantAds::ApplyDocument).
//
// A document must be small, well-formed XML 1.x in UTF-8 (expat decides), shallow, and without
// a document type declaration or entity references beyond the predefined ones and character
// references. A refusal names the fault and its byte offset in one line.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ads {

// Real documents are a few kilobytes; a larger text is refused before it is parsed.
inline constexpr size_t kMaxDocumentBytes = 1 << 20;

struct ConfigAttribute {
    std::string name;
    std::string value;  // references resolved, white space in it normalised as XML says
};

struct ConfigElement {
    std::string name;
    std::vector<ConfigAttribute> attributes;  // in document order; names are unique

    // The value of the attribute `name`, or null.
    const std::string* Find(std::string_view attribute) const;
};

struct ConfigDocument {
    bool read = false;  // false: `why` says why, and nothing else is set
    std::string why;
    std::string root;                     // the root element's name
    std::vector<ConfigElement> children;  // the root's child elements, in document order
};

[[nodiscard]] ConfigDocument ReadConfigDocument(std::string_view text);

}  // namespace ads
