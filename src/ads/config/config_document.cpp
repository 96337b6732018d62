#include "ads/config/config_document.h"

#include <pugixml.hpp>

#include <algorithm>
#include <iterator>

#include "ads/config/well_formed.h"

namespace ads {
namespace {

// Real documents are two levels deep.
constexpr int kMaxDepth = 32;

// Entity references other than the five predefined ones, outside comments, CDATA sections and
// processing instructions; also inside a document type declaration, so that one is named as
// what it is used for. Character references and a lone "&" are the well-formedness check's.
bool UsesUndeclaredEntities(std::string_view text, std::string& which) {
    static constexpr std::string_view predefined[] = {"amp", "lt", "gt", "quot", "apos"};
    size_t i = 0;
    while (i < text.size()) {
        auto skipTo = [&](std::string_view open, std::string_view close) {
            if (text.substr(i, open.size()) != open) return false;
            size_t end = text.find(close, i + open.size());
            i = end == std::string_view::npos ? text.size() : end + close.size();
            return true;
        };
        if (skipTo("<!--", "-->") || skipTo("<![CDATA[", "]]>") || skipTo("<?", "?>")) continue;
        if (text[i] != '&') {
            ++i;
            continue;
        }
        ++i;
        const size_t end = text.find_first_of(" \t\r\n<>&\"'=/#;", i);
        if (end == i || end == std::string_view::npos || text[end] != ';') continue;
        const std::string_view name = text.substr(i, end - i);
        if (std::find(std::begin(predefined), std::end(predefined), name) == std::end(predefined)) {
            which = std::string(name.substr(0, 32));
            return true;
        }
    }
    return false;
}

ConfigDocument Refuse(std::string why) {
    ConfigDocument refused;
    refused.why = std::move(why);
    return refused;
}

}  // namespace

const std::string* ConfigElement::Find(std::string_view attribute) const {
    for (const ConfigAttribute& a : attributes)
        if (a.name == attribute) return &a.value;
    return nullptr;
}

ConfigDocument ReadConfigDocument(std::string_view text) {
    if (text.size() > kMaxDocumentBytes)
        return Refuse("the document is too large (" + std::to_string(text.size()) +
                      " bytes, at most " + std::to_string(kMaxDocumentBytes) + ")");
    std::string entity;
    if (UsesUndeclaredEntities(text, entity))
        return Refuse("the document uses an entity reference (&" + entity + ")");

    // The XML reader takes much that XML forbids (text outside the root, duplicate attributes,
    // references to non-characters); the rules are checked on the text first.
    std::string why;
    if (!detail::CheckWellFormed(text, kMaxDepth, why)) return Refuse(std::move(why));

    pugi::xml_document doc;
    pugi::xml_parse_result parsed =
        doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed || !doc.document_element())
        return Refuse(std::string("not well-formed XML: ") + parsed.description() + " at offset " +
                      std::to_string(parsed.offset));
    ConfigDocument read;
    read.read = true;
    const pugi::xml_node root = doc.document_element();
    read.root = root.name();
    for (const pugi::xml_node e : root.children()) {
        if (e.type() != pugi::node_element) continue;
        ConfigElement& element = read.children.emplace_back();
        element.name = e.name();
        for (const pugi::xml_attribute a : e.attributes())
            element.attributes.push_back({a.name(), a.value()});
    }
    return read;
}

}  // namespace ads
