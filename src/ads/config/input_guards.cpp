#include "ads/config/input_guards.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <iterator>

#include "ads/config/well_formed.h"

namespace ads {
namespace detail {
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

GuardedDocument Refuse(std::string why) {
    return {nullptr, std::move(why)};
}

}  // namespace

GuardedDocument ParseGuarded(std::string_view text) {
    if (text.size() > kMaxDocumentBytes)
        return Refuse("the document is too large (" + std::to_string(text.size()) +
                      " bytes, at most " + std::to_string(kMaxDocumentBytes) + ")");
    std::string entity;
    if (UsesUndeclaredEntities(text, entity))
        return Refuse("the document uses an entity reference (&" + entity + ")");

    // The XML reader takes much that XML forbids (text outside the root, duplicate attributes,
    // references to non-characters); the rules are checked on the text first.
    std::string why;
    if (!CheckWellFormed(text, kMaxDepth, why)) return Refuse(std::move(why));

    auto doc = std::make_shared<pugi::xml_document>();
    pugi::xml_parse_result parsed =
        doc->load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed || !doc->document_element())
        return Refuse(std::string("not well-formed XML: ") + parsed.description() + " at offset " +
                      std::to_string(parsed.offset));
    return {std::move(doc), {}};
}

}  // namespace detail

OptText QuorvantAds::GetProductName(const std::string& address) {
    if (address.find('/') == std::string::npos || address.find('.') == std::string::npos)
        return std::nullopt;
    std::string last = address.substr(address.rfind('/') + 1);
    size_t dot = last.rfind('.');
    if (dot == std::string::npos) return std::nullopt;
    std::string id = last.substr(0, dot);
    // The id names cache files and store links, so it must be a plain file name:
    // [A-Za-z0-9_][A-Za-z0-9._-]{0,127} without "..".
    auto plain = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    if (id.empty() || id.size() > 128 || !plain(id[0]) || id.find("..") != std::string::npos)
        return std::nullopt;
    for (char c : id)
        if (!plain(c) && c != '.' && c != '-') return std::nullopt;
    return id;
}

}  // namespace ads
