#include "ads/config/input_guards.h"

#include <pugixml.hpp>

#include <cctype>

namespace ads {
namespace detail {
namespace {

// Real documents are two levels deep.
constexpr int kMaxDepth = 32;

// Entity references other than the five predefined ones and character references; outside
// comments, CDATA sections and processing instructions.
bool UsesUndeclaredEntities(std::string_view text, std::string& which) {
    static const char* const predefined[] = {"amp;", "lt;", "gt;", "quot;", "apos;"};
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
        std::string_view rest = text.substr(i + 1);
        bool known = false;
        for (const char* p : predefined)
            if (rest.substr(0, std::char_traits<char>::length(p)) == p) known = true;
        if (!known && !rest.empty() && rest[0] == '#') {
            size_t semi = rest.find(';');
            known = semi != std::string_view::npos && semi > 1 && semi < 12;
        }
        if (!known) {
            which = std::string(rest.substr(0, std::min<size_t>(rest.find(';'), 32)));
            return true;
        }
        ++i;
    }
    return false;
}

// The element depth of the parsed tree, walked without recursion; stops counting past `limit`.
bool DepthExceeds(const pugi::xml_node& root, int limit) {
    pugi::xml_node node = root.first_child();
    int depth = 1;
    while (node) {
        if (depth > limit) return true;
        if (node.first_child()) {
            node = node.first_child();
            ++depth;
            continue;
        }
        while (node && !node.next_sibling()) {
            node = node.parent();
            --depth;
            if (node == root) return false;
        }
        if (node) node = node.next_sibling();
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

    auto doc = std::make_shared<pugi::xml_document>();
    pugi::xml_parse_result parsed = doc->load_buffer(
        text.data(), text.size(), pugi::parse_default | pugi::parse_doctype, pugi::encoding_utf8);
    if (!parsed)
        return Refuse(std::string("not well-formed XML: ") + parsed.description() + " at offset " +
                      std::to_string(parsed.offset));
    int roots = 0;
    for (pugi::xml_node n : doc->children()) {
        if (n.type() == pugi::node_doctype)
            return Refuse("the document has a document type declaration");
        if (n.type() == pugi::node_element) ++roots;
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
            return Refuse("not well-formed XML: text outside the root element");
    }
    if (roots != 1)
        return Refuse("not well-formed XML: " + std::to_string(roots) + " root elements");
    if (DepthExceeds(doc->document_element(), kMaxDepth))
        return Refuse("the document is nested deeper than " + std::to_string(kMaxDepth) +
                      " levels");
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
