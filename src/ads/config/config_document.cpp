/*
 * Reads configuration XML with expat into a ConfigDocument: the root's name and, for its direct
 * children, their names and attributes. Expat's callbacks fill one Parse object, hold the limits
 * on nesting, encoding, document types and entities, and note how far the markup was good. If the
 * parse fails, Reason starts a Fault walk at that point to say what is wrong and at which byte.
 * ReadConfigDocument drives this and returns either a document marked as read or one that carries
 * the reason.
 */
#include "ads/config/config_document.h"

#include <expat.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <utility>
#include <vector>

#include "ads/config/string_cipher.h"

namespace ads {
namespace {

// Real documents are two levels deep.
constexpr int kMaxDepth = 32;

// One past the last code point. Reference caps its running value here, and CodePoint gives such a
// value a text of its own.
constexpr uint32_t kPastUnicode = 0x110000;

// Leaves out the control characters other than tab, line feed and carriage return, the surrogates,
// and U+FFFE and U+FFFF.
bool IsChar(uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// These ranges are wider than the ones expat holds names to, so the walk may accept a name that
// expat stopped in; Reason deals with that case afterwards.
bool IsNameStart(uint32_t c) {
    return c == ':' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) ||
           (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameChar(uint32_t c) {
    return IsNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// XML knows just these four; std::isspace would also take the vertical tab and the form feed.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Ignores case and takes the spelling without a hyphen too. The cast to unsigned char matters
// because std::tolower is undefined for negative values.
bool IsUtf8Name(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == "utf-8" || lower == "utf8";
}

// Pads to at least four digits: 0x1 gives U+0001 and 0x1F600 gives U+1F600. The longest result,
// U+10FFFF, fits the buffer.
std::string CodePoint(uint32_t c) {
    if (c >= kPastUnicode) return "a code point beyond U+10FFFF";
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
    return buf;
}

// Names go into one-line messages: a bounded excerpt, cut between characters.
std::string Excerpt(std::string_view name) {
    constexpr size_t kMax = 64;
    if (name.size() <= kMax) return std::string(name);
    // Steps back while the byte at the cut continues a character. With a two-byte character at
    // bytes 63 and 64, the cut moves from 64 to 63 and the character is left out whole.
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

// `at` is a byte offset from the start of the text, counted from 0, not a line or a character
// number.
std::string NotWellFormed(const std::string& what, size_t at) {
    return "not well-formed XML: " + what + " at offset " + std::to_string(at);
}

// Entity references other than the five predefined ones, outside comments, CDATA sections and
// processing instructions; also inside a document type declaration, so that one is named as
// what it is used for. Character references and a lone "&" are the parser's.
bool UsesUndeclaredEntities(std::string_view text, std::string& which) {
    static constexpr std::string_view predefined[] = {"amp", "lt", "gt", "quot", "apos"};
    size_t i = 0;
    while (i < text.size()) {
        // Only a "<" or an "&" starts anything here.
        while (i < text.size() && text[i] != '<' && text[i] != '&') ++i;
        if (i == text.size()) break;
        // Moves i past a whole section if one opens here. A section that is not closed runs to the
        // end of the text, which ends the search.
        auto skipTo = [&](std::string_view open, std::string_view close) {
            if (text.substr(i, open.size()) != open) return false;
            size_t end = text.find(close, i + open.size());
            i = end == std::string_view::npos ? text.size() : end + close.size();
            return true;
        };
        if (text[i] == '<') {
            // For an ordinary tag just the "<" is passed, so references inside attribute values
            // are searched as well.
            if (!skipTo("<!--", "-->") && !skipTo("<![CDATA[", "]]>") && !skipTo("<?", "?>")) ++i;
            continue;
        }
        ++i;
        // The name must run straight into a ";". In "&#65;" the "#" ends it at once and in "a&b=c"
        // the "=" does, so both are passed over, while "&foo;" gives "foo".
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

// ---- the parse ---------------------------------------------------------------------------------

// What expat reported so far. Every piece of markup it reports moves `resume` past it, so when
// it stops at a fault, the fault lies in the text or the one piece of markup after `resume`.
struct Parse {
    XML_Parser parser;
    // Must be the very text given to XML_Parse, since expat's byte offsets are used as indexes
    // into it.
    std::string_view text;
    ConfigDocument doc;
    std::string refused;       // a limit the callbacks hold, with its reason
    // Grows in OnStart and shrinks in OnEnd, so its size is the current depth and its last entry
    // the innermost open element. Empty again after the root has closed.
    std::vector<size_t> open;  // where the start tags of the open elements begin
    size_t resume = 0;
    bool rootSeen = false;

    size_t EventStart() const { return static_cast<size_t>(XML_GetCurrentByteIndex(parser)); }
    // Expat gives a byte count of 0 for the end event of an empty element tag, so start and end
    // then coincide just behind the tag.
    size_t EventEnd() const {
        return EventStart() + static_cast<size_t>(XML_GetCurrentByteCount(parser));
    }
    // The first reason wins, because expat may still make some callbacks after XML_StopParser.
    // XML_FALSE makes the stop final, so XML_Parse reports an error.
    void Refuse(std::string why) {
        if (!refused.empty()) return;
        refused = std::move(why);
        XML_StopParser(parser, XML_FALSE);
    }
};

Parse& Of(void* user) {
    return *static_cast<Parse*>(user);
}

void OnXmlDecl(void* user, const XML_Char* version, const XML_Char* encoding, int) {
    Parse& p = Of(user);
    const size_t start = p.EventStart();
    // XML 1.x only; expat takes any version.
    const std::string_view v = version ? version : "";
    // Asks for "1." and at least one digit, with nothing but digits after it: "1.0" and "1.1"
    // pass, "1." and "2.0" do not.
    if (v.size() < 3 || !v.starts_with("1.") ||
        v.find_first_not_of("0123456789", 2) != std::string_view::npos)
        return p.Refuse(NotWellFormed("malformed XML declaration", start));
    // The text is read as UTF-8; XML makes any other declared encoding a fatal error.
    if (encoding && !IsUtf8Name(encoding))
        return p.Refuse(
            NotWellFormed("the encoding " + Shown(encoding) + " (documents are UTF-8)", start));
    // Reached for an accepted declaration alone; after a refusal `resume` stays where it was.
    p.resume = p.EventEnd();
}

// Called when the declaration begins, which stops the parse before its internal subset can define
// an entity.
void OnDoctype(void* user, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    Of(user).Refuse("the document has a document type declaration");
}

void OnEntityDecl(void* user, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                  const XML_Char*, const XML_Char*, const XML_Char*) {
    Of(user).Refuse("the document has a document type declaration");
}

void OnSkippedEntity(void* user, const XML_Char* name, int) {
    Of(user).Refuse("the document uses an entity reference (&" + Excerpt(name) + ")");
}

// Fires for a start tag that expat found complete. Elements below the root's children are checked
// and counted for depth, but not stored.
void OnStart(void* user, const XML_Char* name, const XML_Char** attributes) {
    Parse& p = Of(user);
    const size_t start = p.EventStart();
    const size_t end = p.EventEnd();
    // Pushed for an empty element tag too, since expat also calls OnEnd for it and that pops an
    // entry.
    p.open.push_back(start);
    // An empty element tag opens nothing below it.
    const bool empty = end >= 2 && p.text[end - 2] == '/';
    // Thirty-two open levels are allowed. An empty element tag may stand at level 33, because
    // nothing can be nested in it.
    if (!empty && p.open.size() > static_cast<size_t>(kMaxDepth))
        return p.Refuse("the document is nested deeper than " + std::to_string(kMaxDepth) +
                        " levels");
    if (p.open.size() == 1) {
        p.rootSeen = true;
        p.doc.root = name;
    } else if (p.open.size() == 2) {
        ConfigElement& element = p.doc.children.emplace_back();
        element.name = name;
        // Expat passes names and values in turn and ends the array with a null pointer, hence the
        // step of two.
        for (const XML_Char** a = attributes; *a; a += 2)
            element.attributes.push_back({a[0], a[1]});
    }
    p.resume = end;
}

void OnEnd(void* user, const XML_Char*) {
    Parse& p = Of(user);
    // Once the root has closed, the stack is empty while rootSeen is true, which is how
    // Fault::Name recognizes the text after the root.
    p.open.pop_back();
    p.resume = p.EventEnd();
}

void OnMarkup(Parse& p) {
    p.resume = p.EventEnd();
}

void OnComment(void* user, const XML_Char*) {
    OnMarkup(Of(user));
}

void OnPi(void* user, const XML_Char*, const XML_Char*) {
    OnMarkup(Of(user));
}

// A fault inside a CDATA section is found by walking the section from its start.
void OnCdataStart(void* user) {
    Parse& p = Of(user);
    p.resume = p.EventStart();
}

void OnCdataEnd(void* user) {
    OnMarkup(Of(user));
}

// ---- naming the fault ----------------------------------------------------------------------

// Expat's error codes are coarser than a reader of the log needs. Once expat has refused a
// document, this walks the text from where expat last reported markup to the fault and names
// it: what it is and its byte offset. It decides nothing: a walk that finds no fault gives
// expat's own message.
class Fault {
  public:
    // `from` must lie inside the text or at its end, since the walk reads from there without
    // checking it again.
    Fault(const Parse& parse, size_t from) : t_(parse.text), p_(from), parse_(parse) {}

    // Picks the walk by how far expat came. A fault in the root's own start tag still counts as
    // prolog, because OnStart is not called for a tag expat rejects. An empty result means the
    // walk found nothing wrong.
    std::string Name() {
        if (!parse_.rootSeen) {
            Prolog();
        } else if (!parse_.open.empty()) {
            Content();
        } else {
            Epilog();
        }
        return why_;
    }

  private:
    // Returns false so that a caller can record the fault and leave in one statement.
    bool Fail(size_t at, const std::string& what) {
        why_ = NotWellFormed(what, at);
        return false;
    }
    bool End() const { return p_ >= t_.size(); }
    // p_ may equal the text's size but must not pass it, since substr throws there. Advance it by
    // a fixed amount just after a match of that length.
    bool At(std::string_view s) const { return t_.substr(p_, s.size()) == s; }
    // Tells whether there was any white space, for the places where the grammar demands some.
    bool SkipSpace() {
        const size_t start = p_;
        while (!End() && IsSpace(t_[p_])) ++p_;
        return p_ > start;
    }

    uint32_t Decode(size_t at, size_t& len) const { return DecodeUtf8(t_, at, len); }
    bool NameStartAt(size_t at) const {
        size_t len;
        return at < t_.size() && IsNameStart(Decode(at, len));
    }
    bool NameCharAt(size_t at) const {
        size_t len;
        return at < t_.size() && IsNameChar(Decode(at, len));
    }

    // Must not be called at the end of the text. Plain ASCII from 0x20 up takes the short way;
    // control characters and bytes from 0x80 up go through the decoder and IsChar.
    bool Char() {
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

    // On failure neither p_ nor `out` changes, so callers can report the place where the name
    // should have begun.
    bool TakeName(std::string_view& out) {
        if (!NameStartAt(p_)) return false;
        const size_t start = p_;
        size_t len;
        while (!End() && IsNameChar(Decode(p_, len))) p_ += len;
        out = t_.substr(start, p_ - start);
        return true;
    }

    // The name of the element whose start tag begins at `at`.
    std::string_view ElementAt(size_t at) const {
        // A second walker reads the name, so the position of this one is not disturbed. The added
        // 1 passes the "<".
        Fault walk(parse_, at + 1);
        std::string_view name;
        walk.TakeName(name);
        return name;
    }

    // Eq and a quoted value, in the XML declaration.
    bool DeclValue(std::string_view& value) {
        SkipSpace();
        if (End() || t_[p_] != '=') return false;
        ++p_;
        SkipSpace();
        if (End() || (t_[p_] != '"' && t_[p_] != '\'')) return false;
        const size_t close = t_.find(t_[p_], p_ + 1);
        if (close == std::string_view::npos) return false;
        value = t_.substr(p_ + 1, close - p_ - 1);
        p_ = close + 1;
        return true;
    }

    bool XmlDecl() {
        const size_t start = p_;
        const auto bad = [&] { return Fail(start, "malformed XML declaration"); };
        p_ += 5;
        std::string_view value;
        if (!SkipSpace() || !At("version")) return bad();
        p_ += 7;
        if (!DeclValue(value) || value.size() < 3 || !value.starts_with("1.") ||
            value.find_first_not_of("0123456789", 2) != std::string_view::npos) {
            return bad();
        }
        // White space is needed before "encoding" and "standalone" but not before "?>". In
        // version="1.0"encoding="utf-8" it is missing, so the closing test below fails and the
        // declaration is called malformed.
        bool space = SkipSpace();
        if (space && At("encoding")) {
            p_ += 8;
            if (!DeclValue(value) || value.empty() ||
                !std::isalpha(static_cast<unsigned char>(value[0])))
                return bad();
            for (char c : value) {
                if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' &&
                    c != '-')
                    return bad();
            }
            // A well-formed but different encoding gets its own message, matching the refusal in
            // OnXmlDecl.
            if (!IsUtf8Name(value))
                return Fail(start, "the encoding " + Shown(value) + " (documents are UTF-8)");
            space = SkipSpace();
        }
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
        p_ += 4;
        for (;;) {
            if (End()) return Fail(start, "a comment that is not closed");
            // Two hyphens may appear in a comment just as part of its closing mark, so "--->" is
            // reported at its first hyphen.
            if (At("--")) {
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
        if (!TakeName(target)) return Fail(p_, "a processing instruction without a target");
        // Setting bit 0x20 lowers ASCII letters, so "XML" and "Xml" are caught like "xml". The
        // length test lets longer targets such as "xml-stylesheet" through.
        if (target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' &&
            (target[2] | 0x20) == 'l') {
            return Fail(start, target == "xml"
                                   ? "an XML declaration not at the start"
                                   : "the reserved processing instruction target " + Shown(target));
        }
        // White space may be missing when the instruction closes right after its target, as in
        // "<?go?>".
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
        p_ += 9;
        for (;;) {
            if (End()) return Fail(start, "a CDATA section that is not closed");
            if (At("]]>")) {
                p_ += 3;
                return true;
            }
            if (!Char()) return false;
        }
    }

    // Checks form alone for a named reference and accepts any name, because ReadConfigDocument
    // searches for undeclared entities before it asks for a reason.
    bool Reference() {
        const size_t start = p_;
        ++p_;
        if (At("#")) {
            ++p_;
            // XML allows just the small x here; with a capital X no digit is found and the
            // reference is malformed.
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
                // Capping in each round keeps the product within 32 bits however many digits
                // follow, and a value that is too large cannot wrap round to a valid one. "&#x41;"
                // gives 4, then 4 * 16 + 1 = 65.
                value = std::min<uint32_t>(value * (hex ? 16 : 10) + d, kPastUnicode);
            }
            // Refuses "&#;" and "&#x;", which have no digits, and a number that does not run
            // straight into its semicolon.
            if (digits == 0 || End() || t_[p_] != ';')
                return Fail(start, "a malformed character reference");
            if (!IsChar(value))
                return Fail(start, "a character reference to " + CodePoint(value) +
                                       ", which is not an XML character");
            ++p_;
            return true;
        }
        std::string_view name;
        if (!TakeName(name) || End() || t_[p_] != ';')
            return Fail(start, "an '&' that starts no reference");
        ++p_;
        return true;
    }

    // Returns true at the closing mark without consuming it, as its callers stop there. Repeated
    // attribute names are not compared here; Reason handles them from expat's code.
    bool StartTag() {
        const size_t start = p_;
        ++p_;
        std::string_view name;
        if (!TakeName(name)) return Fail(p_, "a '<' that starts no element");
        for (;;) {
            const bool space = SkipSpace();
            if (End()) return Fail(start, "the start tag of " + Shown(name) + " is not closed");
            if (At("/>") || t_[p_] == '>') return true;
            // Catches attributes that touch, as in a="1"b="2", and stray characters directly after
            // the element name.
            if (!space)
                return Fail(p_, "no white space before this in the start tag of " + Shown(name));
            const size_t at = p_;
            std::string_view attr;
            if (!TakeName(attr))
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
                if (c == '<') return Fail(p_, "'<' in the value of attribute " + Shown(attr));
                // Reference and Char record their own fault, so this just passes the failure on.
                if (!(c == '&' ? Reference() : Char())) return false;
            }
            ++p_;
        }
    }

    // `open` is the name of the innermost open element, the one that this tag has to close.
    bool EndTag(std::string_view open) {
        const size_t start = p_;
        p_ += 2;
        std::string_view name;
        if (!TakeName(name)) return Fail(p_, "an end tag without a name");
        SkipSpace();
        if (End() || t_[p_] != '>')
            return Fail(p_, "the end tag of " + Shown(name) + " is not closed");
        if (name != open)
            return Fail(start, "the end tag " + Shown(name) + " where " + Shown(open) + " ends");
        return true;
    }

    // Before the root: an XML declaration at the very start, then comments, processing
    // instructions and white space, then the root's start tag.
    void Prolog() {
        // A byte order mark and an XML declaration count just at offset 0. When expat has already
        // reported markup, the walk starts later and this is skipped.
        if (p_ == 0) {
            if (At("\xEF\xBB\xBF")) p_ += 3;
            // The name test keeps "<?xml-stylesheet" out of XmlDecl; it goes to Pi in the loop
            // below. So does a declaration that follows white space, and Pi then reports it as not
            // at the start.
            if (At("<?xml") && !NameCharAt(p_ + 5) && !XmlDecl()) return;
        }
        for (;;) {
            SkipSpace();
            if (End()) {
                Fail(p_, "no root element");
                return;
            }
            if (At("<!--")) {
                if (!Comment()) return;
            } else if (At("<?")) {
                if (!Pi()) return;
            } else if (At("<!DOCTYPE")) {
                why_ = "the document has a document type declaration";
                return;
            } else if (t_[p_] == '<') {
                // The walk ends with this tag whether or not a fault was found in it, since expat
                // did not get past it.
                StartTag();
                return;
            } else {
                Fail(p_, "text before the root element");
                return;
            }
        }
    }

    // Inside the root: text and references up to the piece of markup expat stopped in.
    void Content() {
        // The name is read again from the text at the recorded offset, because Parse stores
        // offsets and not names.
        const std::string_view open = ElementAt(parse_.open.back());
        for (;;) {
            if (End()) {
                Fail(p_, "the element " + Shown(open) + " is not closed");
                return;
            }
            const char c = t_[p_];
            if (c == '<') {
                if (At("</")) {
                    EndTag(open);
                } else if (At("<!--")) {
                    Comment();
                } else if (At("<![CDATA[")) {
                    CData();
                } else if (At("<?")) {
                    Pi();
                } else if (At("<!")) {
                    Fail(p_, "a '<!' inside an element that starts no comment or CDATA");
                } else {
                    StartTag();
                }
                // One piece of markup is enough: had expat accepted it, `resume` would lie behind
                // it. If it looks right here, why_ stays empty.
                return;
            }
            if (c == ']' && At("]]>")) {
                Fail(p_, "']]>' in text");
                return;
            }
            if (!(c == '&' ? Reference() : Char())) return;
        }
    }

    // After the root: comments, processing instructions and white space, and nothing else.
    void Epilog() {
        for (;;) {
            SkipSpace();
            // Nothing wrong was found after the root, so the reason is left to Reason's other
            // cases.
            if (End()) return;
            if (At("<!--")) {
                if (!Comment()) return;
            } else if (At("<?")) {
                if (!Pi()) return;
            } else if (t_[p_] == '<' && NameStartAt(p_ + 1)) {
                // A "<" that is followed by a name start is taken for a second root; anything else
                // here is reported as text.
                why_ = "not well-formed XML: two root elements; the second begins at offset " +
                       std::to_string(p_);
                return;
            } else {
                Fail(p_, "text after the root element");
                return;
            }
        }
    }

    std::string_view t_;
    size_t p_;
    const Parse& parse_;
    std::string why_;
};

// The reason for a document expat refused, or one its first bytes rule out (`code` none).
std::string Reason(const Parse& p, XML_Error code) {
    // The walk has the first say. The cases below are those it does not see, such as a repeated
    // attribute.
    std::string why = Fault(p, p.resume).Name();
    if (!why.empty()) return why;
    if (code == XML_ERROR_DUPLICATE_ATTRIBUTE) {
        // Expat points at the second one; the element's tag is the last "<" before it.
        const size_t at = static_cast<size_t>(XML_GetCurrentByteIndex(p.parser));
        // A raw "<" cannot stand in an attribute value, so the nearest one before the attribute
        // opens its own tag. In <IDs A="1" A="2"> the second A is at 11 and the search finds 0,
        // which gives "IDs" as the element.
        const size_t tag = p.text.rfind('<', at);
        std::string_view attribute = p.text.substr(at);
        attribute = attribute.substr(0, attribute.find_first_of(" \t\r\n="));
        std::string_view element = p.text.substr(tag + 1, at - tag - 1);
        element = element.substr(0, element.find_first_of(" \t\r\n"));
        return NotWellFormed("a second attribute " + Shown(attribute) + " in " + Shown(element),
                             at);
    }
    const XML_Index at = XML_GetCurrentByteIndex(p.parser);
    if (code == XML_ERROR_INVALID_TOKEN && at >= 0 && static_cast<size_t>(at) < p.text.size()) {
        // Expat holds names to the name characters of the fourth edition of XML 1.0 (Unicode
        // 2.0 letters and digits); the fifth edition's wider ranges stop it where they start.
        size_t len;
        const uint32_t c = DecodeUtf8(p.text, static_cast<size_t>(at), len);
        if (c >= 0x80 && IsChar(c))
            return NotWellFormed("the character " + CodePoint(c) +
                                     ", which names may not hold (XML 1.0, fourth edition)",
                                 static_cast<size_t>(at));
    }
    // Expat gives a negative index when it has no position, as when it was not run; the start of
    // the walk is then reported instead.
    return NotWellFormed(XML_ErrorString(code), at < 0 ? p.resume : static_cast<size_t>(at));
}

ConfigDocument Refuse(std::string why) {
    ConfigDocument refused;
    refused.why = std::move(why);
    return refused;
}

}  // namespace

// Returns a pointer into this element, valid while its attributes stay unchanged; nullptr means
// absent, while an empty value gives a pointer to "". Expat refuses repeated names, so in a
// document read here the first match is the sole one.
const std::string* ConfigElement::Find(std::string_view attribute) const {
    for (const ConfigAttribute& a : attributes)
        if (a.name == attribute) return &a.value;
    return nullptr;
}

ConfigDocument ReadConfigDocument(std::string_view text) {
    // Checked before anything is allocated. The length is cast to int for XML_Parse below, so
    // kMaxDocumentBytes must stay within int.
    if (text.size() > kMaxDocumentBytes)
        return Refuse("the document is too large (" + std::to_string(text.size()) +
                      " bytes, at most " + std::to_string(kMaxDocumentBytes) + ")");

    // The encoding is fixed: a declared one other than UTF-8 is refused (OnXmlDecl), never
    // followed.
    XML_Parser parser = XML_ParserCreate("UTF-8");
    if (!parser) return Refuse("no memory to read the document");
    // Filled by position, so the order must follow the members of Parse.
    Parse p{parser, text, {}, {}, {}, 0, false};
    // The callbacks get this address back as `user`, so p must stay in place until the parse is
    // over.
    XML_SetUserData(parser, &p);
    XML_SetXmlDeclHandler(parser, OnXmlDecl);
    XML_SetStartDoctypeDeclHandler(parser, OnDoctype);
    XML_SetEntityDeclHandler(parser, OnEntityDecl);
    XML_SetSkippedEntityHandler(parser, OnSkippedEntity);
    XML_SetElementHandler(parser, OnStart, OnEnd);
    XML_SetCommentHandler(parser, OnComment);
    XML_SetProcessingInstructionHandler(parser, OnPi);
    XML_SetCdataSectionHandler(parser, OnCdataStart, OnCdataEnd);
    (void)XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);

    // Expat takes a NUL or a 0xFE or 0xFF byte among the first two for a sign of UTF-16 and
    // decodes the rest so, whatever encoding it was given. None of them is ever in a UTF-8
    // document, so such a text is refused before expat sees it.
    const auto utf16Sign = [&](size_t i) {
        // A text shorter than two bytes is not a sign of UTF-16; an empty one goes to expat and is
        // refused for having no root.
        if (i >= text.size()) return false;
        const unsigned char b = static_cast<unsigned char>(text[i]);
        return b == 0x00 || b == 0xFE || b == 0xFF;
    };
    // The code that Reason gets when expat is not run at all.
    XML_Error code = XML_ERROR_INVALID_TOKEN;
    bool parsed = false;
    if (!utf16Sign(0) && !utf16Sign(1)) {
        parsed = XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE) ==
                     XML_STATUS_OK &&
                 p.refused.empty();
        // Fetched at once, while the parser still exists and its last result is the one meant.
        code = XML_GetErrorCode(parser);
    }

    ConfigDocument read;
    std::string entity;
    // The order settles which reason is shown: an undeclared entity comes before a callback's
    // refusal, so a document type declaration that defines an entity in use is reported by that
    // entity. The walk for a precise fault comes last.
    if (parsed) {
        read = std::move(p.doc);
        read.read = true;
    } else if (UsesUndeclaredEntities(text, entity)) {
        read = Refuse("the document uses an entity reference (&" + entity + ")");
    } else if (!p.refused.empty()) {
        read = Refuse(std::move(p.refused));
    } else {
        read = Refuse(Reason(p, code));
    }
    // Must come after Reason, which still asks the parser for its position.
    XML_ParserFree(parser);
    return read;
}

}  // namespace ads
