/*
 * Checks a text against the XML rules in one forward pass, without building a tree.
 * CheckWellFormed makes a Scanner, whose Document method reads the prolog, the root element and
 * what trails it. The parsing methods share one cursor, p_, and each starts where the one before
 * stopped. The first fault writes the caller's message and the false result travels straight back
 * up. Names are views into the text, so the text must outlive the scan.
 */
#include "ads/config/well_formed.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "ads/config/string_cipher.h"

namespace ads::detail {
namespace {

// One past the last code point. Reference caps its value here, so any larger number still counts
// as too large.
constexpr uint32_t kPastUnicode = 0x110000;

// Leaves out control characters other than tab, line feed and carriage return, the surrogates, and
// U+FFFE and U+FFFF.
bool IsChar(uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// kNotUtf8 lies outside all these ranges, so undecodable bytes can neither start nor continue a
// name.
bool IsNameStart(uint32_t c) {
    return c == ':' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) ||
           (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0xEFFFF);
}

// Digits, '-' and '.' may continue a name but not start one: "a-1" is a name, "1a" is not.
bool IsNameChar(uint32_t c) {
    return IsNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

bool IsUtf8Name(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == "utf-8" || lower == "utf8";
}

// Exactly XML's four white space characters; std::isspace would also accept vertical tab and form
// feed.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string CodePoint(uint32_t c) {
    // A capped value has lost its real number, so none is printed.
    if (c >= kPastUnicode) return "a code point beyond U+10FFFF";
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
    return buf;
}

// Names go into one-line messages: a bounded excerpt, cut between characters.
std::string Excerpt(std::string_view name) {
    constexpr size_t kMax = 64;
    if (name.size() <= kMax) return std::string(name);
    // name[cut] is the first byte left out. If a two-byte character fills bytes 63 and 64, byte 64
    // is a continuation byte, so cut drops to 63 and the whole character goes.
    size_t cut = kMax;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return std::string(name.substr(0, cut)) + "...";
}

// Appended, not concatenated: g++ 12 at -O3 takes `"'" + std::string&&` for an overlapping copy.
std::string Shown(std::string_view name) {
    std::string out = "'";
    out += Excerpt(name);
    out += '\'';
    return out;
}

// A cursor over the text with one method per construct. Methods that fail set why_ first, except
// Name and DeclValue, which return false without a message so that the caller can word it.
class Scanner {
  public:
    Scanner(std::string_view text, int maxDepth, std::string& why)
        : t_(text), maxDepth_(maxDepth), why_(why) {}

    bool Document() {
        // The byte order mark is skipped but still counted, so reported offsets are those of the
        // original text.
        if (At("\xEF\xBB\xBF")) p_ += 3;
        // The name test keeps a target such as "xml-stylesheet" out of XmlDecl; it is read as an
        // ordinary processing instruction below.
        if (At("<?xml") && !NameCharAt(p_ + 5) && !XmlDecl()) return false;
        // Before the root: comments, processing instructions, white space.
        for (;;) {
            SkipSpace();
            if (End()) return Fail(p_, "no root element");
            if (At("<!--")) {
                if (!Comment()) return false;
            } else if (At("<?")) {
                if (!Pi()) return false;
            } else if (At("<!DOCTYPE")) {
                why_ = "the document has a document type declaration";
                return false;
            } else if (t_[p_] == '<') {
                // Any other '<' goes to Root, so a stray "</a>" here is reported as a '<' that
                // starts no element.
                break;
            } else {
                return Fail(p_, "text before the root element");
            }
        }
        if (!Root()) return false;
        // After it: the same, and nothing else.
        for (;;) {
            SkipSpace();
            if (End()) return true;
            if (At("<!--")) {
                if (!Comment()) return false;
            } else if (At("<?")) {
                if (!Pi()) return false;
            } else if (t_[p_] == '<' && NameStartAt(p_ + 1)) {
                why_ = "not well-formed XML: two root elements; the second begins at offset " +
                       std::to_string(p_);
                return false;
            } else {
                return Fail(p_, "text after the root element");
            }
        }
    }

  private:
    // The offset stays with the name because sorting loses the order in the text.
    struct Attribute {
        std::string_view name;
        size_t at;
    };

    bool Fail(size_t at, const std::string& what) {
        why_ = "not well-formed XML: " + what + " at offset " + std::to_string(at);
        return false;
    }
    bool End() const { return p_ >= t_.size(); }
    // Near the end substr returns a shorter piece, which simply compares unequal. p_ must not
    // exceed the size, or substr throws.
    bool At(std::string_view s) const { return t_.substr(p_, s.size()) == s; }
    bool SkipSpace() {
        // The result tells callers whether there was any white space, which some places require
        // and others merely allow.
        const size_t start = p_;
        while (!End() && IsSpace(t_[p_])) ++p_;
        return p_ > start;
    }

    // The code point at `at` (kNotUtf8 when the bytes are not UTF-8) and its length in bytes.
    uint32_t Decode(size_t at, size_t& len) const { return DecodeUtf8(t_, at, len); }
    bool NameStartAt(size_t at) const {
        size_t len;
        // The bound is tested first, since callers pass positions that may lie past the end.
        return at < t_.size() && IsNameStart(Decode(at, len));
    }
    bool NameCharAt(size_t at) const {
        size_t len;
        return at < t_.size() && IsNameChar(Decode(at, len));
    }

    // Steps over one character, which must be one XML allows.
    bool Char() {
        // Needs a character at p_, so callers test End() first. Printable ASCII takes the short
        // way; control characters and multi-byte sequences go through the decoder.
        const unsigned char b = static_cast<unsigned char>(t_[p_]);
        if (b >= 0x20 && b < 0x80) {
            ++p_;
            return true;
        }
        size_t len;
        const uint32_t c = Decode(p_, len);
        if (c == kNotUtf8) return Fail(p_, "bytes that are not UTF-8");
        if (!IsChar(c)) return Fail(p_, "the character " + CodePoint(c) + ", which XML excludes");
        p_ += len;
        return true;
    }

    bool Name(std::string_view& out) {
        // On failure p_ stays put, so the caller can report the place where a name was expected.
        if (!NameStartAt(p_)) return false;
        const size_t start = p_;
        size_t len;
        while (!End() && IsNameChar(Decode(p_, len))) p_ += len;
        out = t_.substr(start, p_ - start);
        return true;
    }

    // Eq and a quoted value, in the XML declaration.
    bool DeclValue(std::string_view& value) {
        SkipSpace();
        if (End() || t_[p_] != '=') return false;
        ++p_;
        SkipSpace();
        if (End() || (t_[p_] != '"' && t_[p_] != '\'')) return false;
        // Only the quote character that opened the value closes it. For ='1.0' the value is 1.0
        // and p_ ends after the second quote.
        const size_t close = t_.find(t_[p_], p_ + 1);
        if (close == std::string_view::npos) return false;
        value = t_.substr(p_ + 1, close - p_ - 1);
        p_ = close + 1;
        return true;
    }

    bool XmlDecl() {
        const size_t start = p_;
        // Every syntax fault in the declaration gets the same message, placed at its start rather
        // than at the faulty byte.
        const auto bad = [&] { return Fail(start, "malformed XML declaration"); };
        p_ += 5;
        std::string_view value;
        if (!SkipSpace() || !At("version")) return bad();
        p_ += 7;
        // "1." must be followed by digits alone: "1.0" and "1.1" pass, "1." and "2.0" do not.
        if (!DeclValue(value) || value.size() < 3 || !value.starts_with("1.") ||
            value.find_first_not_of("0123456789", 2) != std::string_view::npos) {
            return bad();
        }
        // The next item needs white space before it. In version="1.0"encoding="utf-8" space is
        // false, the item is not read, and the test for "?>" fails.
        bool space = SkipSpace();
        if (space && At("encoding")) {
            p_ += 8;
            // An encoding name starts with a letter and goes on with letters, digits, '.', '_' or
            // '-'. A malformed name is reported apart from a proper name of another encoding.
            if (!DeclValue(value) || value.empty() ||
                !std::isalpha(static_cast<unsigned char>(value[0])))
                return bad();
            for (char c : value) {
                if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' &&
                    c != '-')
                    return bad();
            }
            // The text is read as UTF-8; XML makes any other declared encoding a fatal error.
            if (!IsUtf8Name(value))
                return Fail(start, "the encoding " + Shown(value) + " (documents are UTF-8)");
            space = SkipSpace();
        }
        // Without an encoding, space still describes the gap after the version, so standalone may
        // follow directly. The reverse order, standalone before encoding, is refused.
        if (space && At("standalone")) {
            p_ += 10;
            if (!DeclValue(value) || (value != "yes" && value != "no")) return bad();
            SkipSpace();
        }
        if (!At("?>")) return bad();
        p_ += 2;
        return true;
    }

    bool Comment() {
        const size_t start = p_;
        // The opener is passed first, so its own hyphens cannot close the comment: "<!-->" is
        // still open.
        p_ += 4;
        for (;;) {
            if (End()) return Fail(start, "a comment that is not closed");
            if (At("--")) {
                // A double hyphen is legal only as part of the closing mark, so a comment ending
                // in "--->" fails at its first two hyphens.
                if (p_ + 2 < t_.size() && t_[p_ + 2] == '>') {
                    p_ += 3;
                    return true;
                }
                return Fail(p_, "'--' inside a comment");
            }
            if (!Char()) return false;
        }
    }

    bool Pi() {
        const size_t start = p_;
        p_ += 2;
        std::string_view target;
        if (!Name(target)) return Fail(p_, "a processing instruction without a target");
        // Setting bit 0x20 lowers ASCII letters, so "XML" and "Xml" are caught too. Only the exact
        // "xml" is described as a misplaced declaration.
        if (target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' &&
            (target[2] | 0x20) == 'l') {
            return Fail(start, target == "xml"
                                   ? "an XML declaration not at the start"
                                   : "the reserved processing instruction target " + Shown(target));
        }
        // The target may be followed at once by "?>", as in "<?t?>", but any content needs white
        // space before it.
        if (!At("?>") && !SkipSpace())
            return Fail(p_, "no white space after the processing instruction target");
        for (;;) {
            if (End()) return Fail(start, "a processing instruction that is not closed");
            if (At("?>")) {
                p_ += 2;
                return true;
            }
            if (!Char()) return false;
        }
    }

    bool CData() {
        const size_t start = p_;
        // Steps over the nine characters of "<![CDATA[". Inside, '<' and '&' are plain characters.
        p_ += 9;
        for (;;) {
            if (End()) return Fail(start, "a CDATA section that is not closed");
            // Tested at each position, so "]]]>" gives one ']' of content and then closes.
            if (At("]]>")) {
                p_ += 3;
                return true;
            }
            if (!Char()) return false;
        }
    }

    // Called at '&', both in text and in attribute values, and leaves p_ after the ';'.
    bool Reference() {
        const size_t start = p_;
        ++p_;
        if (At("#")) {
            ++p_;
            // Only a lower-case x marks hexadecimal. "&#X41;" stops at the X with no digits and is
            // malformed.
            const bool hex = At("x");
            if (hex) ++p_;
            uint32_t value = 0;
            size_t digits = 0;
            for (; !End(); ++p_, ++digits) {
                const char c = t_[p_];
                uint32_t d;
                if (c >= '0' && c <= '9') {
                    d = static_cast<uint32_t>(c - '0');
                } else if (hex && ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')) {
                    d = static_cast<uint32_t>((c | 0x20) - 'a' + 10);
                } else {
                    break;
                }
                // "&#x41;" gives 4, then 4 * 16 + 1 = 65. The cap keeps a long row of digits from
                // wrapping round to a valid character: even 0x110000 * 16 + 15 fits in 32 bits.
                value = std::min<uint32_t>(value * (hex ? 16 : 10) + d, kPastUnicode);
            }
            if (digits == 0 || End() || t_[p_] != ';')
                return Fail(start, "a malformed character reference");
            // The number must name a character that XML allows, so "&#0;" is refused although its
            // syntax is right.
            if (!IsChar(value))
                return Fail(start, "a character reference to " + CodePoint(value) +
                                       ", which is not an XML character");
            ++p_;
            return true;
        }
        std::string_view name;
        if (!Name(name) || End() || t_[p_] != ';')
            return Fail(start, "an '&' that starts no reference");
        ++p_;
        // Other names would need a declaration, and Document refuses document type declarations.
        if (name != "amp" && name != "lt" && name != "gt" && name != "quot" && name != "apos") {
            why_ = "the document uses an entity reference (&" + Excerpt(name) + ")";
            return false;
        }
        return true;
    }

    // At "<" and a name. `empty` for "/>".
    bool StartTag(std::string_view& name, bool& empty) {
        const size_t start = p_;
        ++p_;
        if (!Name(name)) return Fail(p_, "a '<' that starts no element");
        // The list is reused for each tag; names left from the tag before would count as
        // duplicates.
        attributes_.clear();
        for (;;) {
            // White space is optional before the end of the tag but required before an attribute,
            // so <a b="1"c="2"> fails at c.
            const bool space = SkipSpace();
            if (End()) return Fail(start, "the start tag of " + Shown(name) + " is not closed");
            if (At("/>") || t_[p_] == '>') {
                empty = t_[p_] == '/';
                p_ += empty ? 2 : 1;
                break;
            }
            if (!space)
                return Fail(p_, "no white space before this in the start tag of " + Shown(name));
            const size_t at = p_;
            std::string_view attr;
            if (!Name(attr))
                return Fail(p_, "no attribute name in the start tag of " + Shown(name));
            SkipSpace();
            if (End() || t_[p_] != '=')
                return Fail(at, "the attribute " + Shown(attr) + " has no value");
            ++p_;
            SkipSpace();
            if (End() || (t_[p_] != '"' && t_[p_] != '\''))
                return Fail(p_, "the value of attribute " + Shown(attr) + " is not quoted");
            const char quote = t_[p_++];
            for (;;) {
                if (End())
                    return Fail(at, "the value of attribute " + Shown(attr) + " is not closed");
                const char c = t_[p_];
                if (c == quote) break;
                // A raw '<' is refused even between quotes; it has to be written as a reference.
                if (c == '<') return Fail(p_, "'<' in the value of attribute " + Shown(attr));
                if (!(c == '&' ? Reference() : Char())) return false;
            }
            ++p_;
            attributes_.push_back({attr, at});
        }
        if (attributes_.size() > 1) {
            // Sorting brings equal names together, the earlier one first. In <r a="1" b="2" a="3">
            // the entries become a at 3, a at 15, b at 9, and the fault is placed at 15, the
            // repeated one.
            std::sort(attributes_.begin(), attributes_.end(), [](const auto& a, const auto& b) {
                return a.name != b.name ? a.name < b.name : a.at < b.at;
            });
            for (size_t i = 1; i < attributes_.size(); ++i) {
                if (attributes_[i].name == attributes_[i - 1].name)
                    return Fail(
                        attributes_[i].at,
                        "a second attribute " + Shown(attributes_[i].name) + " in " + Shown(name));
            }
        }
        return true;
    }

    // Called at "</" with the innermost open name. White space may follow the name but not come
    // before it, and the names must match byte for byte.
    bool EndTag(std::string_view open) {
        const size_t start = p_;
        p_ += 2;
        std::string_view name;
        if (!Name(name)) return Fail(p_, "an end tag without a name");
        SkipSpace();
        if (End() || t_[p_] != '>')
            return Fail(p_, "the end tag of " + Shown(name) + " is not closed");
        ++p_;
        if (name != open)
            return Fail(start, "the end tag " + Shown(name) + " where " + Shown(open) + " ends");
        return true;
    }

    bool Open(std::vector<std::string_view>& open) {
        std::string_view name;
        bool empty = false;
        if (!StartTag(name, empty)) return false;
        // An element closed by "/>" has no end tag to wait for, so it is not pushed.
        if (empty) return true;
        open.push_back(name);
        // The stack size is the depth: with maxDepth_ at 2, <a><b><c> is refused when c makes it
        // 3.
        if (static_cast<int>(open.size()) > maxDepth_) {
            why_ = "the document is nested deeper than " + std::to_string(maxDepth_) + " levels";
            return false;
        }
        return true;
    }

    // The root element and everything in it, without recursion.
    bool Root() {
        // Names of the open elements, innermost last. Keeping them here means deep nesting uses no
        // call stack. If the root is closed by "/>", the list stays empty and the loop does not
        // run.
        std::vector<std::string_view> open;
        if (!Open(open)) return false;
        while (!open.empty()) {
            if (End()) return Fail(p_, "the element " + Shown(open.back()) + " is not closed");
            const char c = t_[p_];
            bool ok;
            if (c == '<') {
                // The longer openings are tested before the bare "<!", which would otherwise
                // swallow comments and CDATA. What remains must be a start tag.
                if (At("</")) {
                    // The name is compared before it is popped. Popping after a mismatch does no
                    // harm, because the scan ends below.
                    ok = EndTag(open.back());
                    open.pop_back();
                } else if (At("<!--")) {
                    ok = Comment();
                } else if (At("<![CDATA[")) {
                    ok = CData();
                } else if (At("<?")) {
                    ok = Pi();
                } else if (At("<!")) {
                    ok = Fail(p_, "a '<!' inside an element that starts no comment or CDATA");
                } else {
                    ok = Open(open);
                }
            } else if (c == '&') {
                ok = Reference();
            } else if (c == ']' && At("]]>")) {
                // XML forbids this sequence in plain text; a lone ']' falls through to Char.
                ok = Fail(p_, "']]>' in text");
            } else {
                ok = Char();
            }
            if (!ok) return false;
        }
        return true;
    }

    std::string_view t_;
    // Byte offset of the next unread character, and the basis of the reported offsets.
    size_t p_ = 0;
    int maxDepth_;
    // The caller's string, left as it was when the document passes.
    std::string& why_;
    std::vector<Attribute> attributes_;
};

}  // namespace

bool CheckWellFormed(std::string_view text, int maxDepth, std::string& why) {
    return Scanner(text, maxDepth, why).Document();
}

}  // namespace ads::detail
