// The document reader against an independent XML parser (libxml2): what one calls well-formed
// the other reads, what one refuses the other refuses, and both give the same attribute values.

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <optional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "ads/config/config_document.h"
#include "ads/config/quorvant_ads.h"
#include "support/config_doc.h"

namespace {

using ads::AdIDs;
using ads::QuorvantAds;
using config_test::ConfigTest;
using config_test::Doc;
using config_test::FullIds;

// Element index, attribute name and value of every attribute of the root's child elements, and
// the root's name first.
using Reading = std::vector<std::string>;

// Gives nothing for a text libxml2 refuses. Otherwise the entries are built in the same "index
// name=value" form as ReadAsTheGame, so the two readings can be compared with ==; a change of
// format has to be made in both.
std::optional<Reading> ReadWithLibxml2(const std::string& text) {
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    xmlDocPtr doc =
        xmlCtxtReadMemory(ctxt, text.data(), static_cast<int>(text.size()), "doc.xml", nullptr,
                          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    std::optional<Reading> out;
    // The flag is checked besides the pointer, so a document that was built but found malformed is
    // not taken as read.
    if (doc && ctxt->wellFormed) {
        const xmlNode* root = xmlDocGetRootElement(doc);
        out = Reading{reinterpret_cast<const char*>(root->name)};
        int index = 0;
        for (const xmlNode* e = root->children; e; e = e->next) {
            // Text, CDATA, comments and processing instructions are also siblings here. Skipping
            // them before the index moves keeps the numbering to elements, as in the reader's list
            // of children.
            if (e->type != XML_ELEMENT_NODE) continue;
            for (const xmlAttr* a = e->properties; a; a = a->next) {
                // The string is allocated for the caller and has to be freed once per attribute.
                // An attribute with an empty value may give null, which is written as an empty
                // value below.
                xmlChar* value = xmlNodeListGetString(doc, a->children, 1);
                out->push_back(std::to_string(index) + " " +
                               reinterpret_cast<const char*>(a->name) + "=" +
                               (value ? reinterpret_cast<const char*>(value) : ""));
                xmlFree(value);
            }
            ++index;
        }
    }
    // The tree belongs to the caller, not to the context, so each is freed on its own. Both calls
    // accept null, which covers a refused text.
    xmlFreeDoc(doc);
    xmlFreeParserCtxt(ctxt);
    return out;
}

// The reason is copied out before the verdict is looked at, so a caller that passes a pointer has
// it set whether or not the document was read.
std::optional<Reading> ReadAsTheGame(const std::string& text, std::string* why = nullptr) {
    const ads::ConfigDocument doc = ads::ReadConfigDocument(text);
    if (why) *why = doc.why;
    if (!doc.read) return std::nullopt;
    Reading out{doc.root};
    int index = 0;
    for (const ads::ConfigElement& e : doc.children) {
        for (const ads::ConfigAttribute& a : e.attributes)
            out.push_back(std::to_string(index) + " " + a.name + "=" + a.value);
        // Counts elements without attributes too: in <a><b/><c d="1"/></a> the only attribute
        // entry is "1 d=1".
        ++index;
    }
    return out;
}

TEST(WellFormed, WhatXmlForbidsIsAFailedDocumentWithItsReason) {
    const std::string ids = "<IDs AdmobBanner=\"banner\"/>";
    // Each pair is a part of the expected reason and the text that must cause it. The reference
    // with twenty nines is larger than a 64-bit integer holds, so a reader that let the number
    // wrap could take it for a valid character. 65534 is U+FFFE in decimal.
    const std::pair<const char*, std::string> cases[] = {
        {"text before the root element", "junk<AdConfig>" + ids + "</AdConfig>"},
        {"text after the root element", "<AdConfig>" + ids + "</AdConfig>junk"},
        {"text after the root element", "<AdConfig>" + ids + "</AdConfig>]]>"},
        {"a second attribute 'AdmobBanner' in 'IDs'",
         "<AdConfig><IDs AdmobBanner=\"a\" AdmobBanner=\"b\"/></AdConfig>"},
        {"'<' in the value of attribute 'AdmobBanner'",
         "<AdConfig><IDs AdmobBanner=\"a<b\"/></AdConfig>"},
        {"an XML declaration not at the start",
         " <?xml version=\"1.0\"?><AdConfig>" + ids + "</AdConfig>"},
        {"an XML declaration not at the start",
         "<!-- c --><?xml version=\"1.0\"?><AdConfig>" + ids + "</AdConfig>"},
        {"an XML declaration not at the start",
         "<AdConfig><?xml version=\"1.0\"?>" + ids + "</AdConfig>"},
        {"reserved processing instruction target 'XML'",
         "<AdConfig>" + ids + "<?XML x?></AdConfig>"},
        {"malformed XML declaration", "<?xml encoding=\"UTF-8\"?><AdConfig>" + ids + "</AdConfig>"},
        {"the encoding 'UTF-16' (documents are UTF-8)",
         "<?xml version=\"1.0\" encoding=\"UTF-16\"?><AdConfig>" + ids + "</AdConfig>"},
        {"beyond U+10FFFF", "<AdConfig><IDs AdmobBanner=\"&#x110000;\"/></AdConfig>"},
        {"beyond U+10FFFF", "<AdConfig><IDs AdmobBanner=\"&#99999999999999999999;\"/></AdConfig>"},
        {"U+D800", "<AdConfig><IDs AdmobBanner=\"&#xD800;\"/></AdConfig>"},
        {"U+0000", "<AdConfig><IDs AdmobBanner=\"ab&#0;cd\"/></AdConfig>"},
        {"U+FFFE", "<AdConfig>&#65534;" + ids + "</AdConfig>"},
        {"U+0001, which XML excludes", "<AdConfig><IDs AdmobBanner=\"a\x01\"/></AdConfig>"},
        {"not UTF-8", "<AdConfig><IDs AdmobBanner=\"\xED\xA0\x80\"/></AdConfig>"},
        {"'--' inside a comment", "<AdConfig><!-- a -- b -->" + ids + "</AdConfig>"},
        {"']]>' in text", "<AdConfig>]]>" + ids + "</AdConfig>"},
        {"no white space before this", "<AdConfig><IDs a=\"1\"b=\"2\"/></AdConfig>"},
        {"the end tag 'b' where 'AdConfig' ends", "<AdConfig>" + ids + "</b>"},
        {"an '&' that starts no reference", "<AdConfig>a & b" + ids + "</AdConfig>"},
        {"a malformed character reference", "<AdConfig>&#x;" + ids + "</AdConfig>"},
        {"two root elements", "<AdConfig/><AdConfig/>"},
        {"no root element", "<!-- only a comment -->"},
    };
    for (const auto& [reason, text] : cases) {
        SCOPED_TRACE(text);
        std::string why;
        EXPECT_FALSE(ReadAsTheGame(text, &why));
        EXPECT_NE(why.find(reason), std::string::npos) << why;
        // The reason has to stay on one line, even for a text with odd content.
        EXPECT_EQ(why.find('\n'), std::string::npos) << why;
        EXPECT_FALSE(ReadWithLibxml2(text)) << "libxml2 reads it";
    }
}

// Texts libxml2 would decode in another encoding: the reader takes UTF-8 alone, whatever the
// first bytes or the declaration say.
TEST(WellFormed, OnlyUtf8IsRead) {
    using namespace std::string_literals;
    // The s suffix keeps the NUL bytes: as plain literals these texts would end at the first one.
    // libxml2 is not asked here, because its verdict on other encodings is allowed to differ.
    const std::pair<const char*, std::string> cases[] = {
        {"text before the root element at offset 0", "\xFF\xFE<\0a\0/\0>\0"s},
        {"text before the root element at offset 0", "\0<\0a\0/\0>"s},
        {"a '<' that starts no element at offset 1", "<\0a\0/\0>\0"s},
        {"the encoding 'ISO-8859-1' (documents are UTF-8)",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a b=\"\xE9\"/>"},
        {"malformed XML declaration", "<?xml version=\"one\"?><a/>"},
    };
    for (const auto& [reason, text] : cases) {
        SCOPED_TRACE(text);
        std::string why;
        EXPECT_FALSE(ReadAsTheGame(text, &why));
        EXPECT_NE(why.find(reason), std::string::npos) << why;
    }
}

// The limit counts open elements: an empty one at the limit's depth opens nothing below it.
TEST(WellFormed, DepthLimitCountsOpenElements) {
    // Opens depth elements around the inner text and closes them again, so the inner text sits
    // below exactly that many open elements.
    const auto nested = [](int depth, const std::string& inside) {
        std::string text;
        for (int i = 0; i < depth; ++i) text += "<a>";
        text += inside;
        for (int i = 0; i < depth; ++i) text += "</a>";
        return text;
    };
    std::string why;
    // With 32 elements open, <b/> still passes, while <b></b> further down would be the 33rd open
    // element and is refused.
    EXPECT_TRUE(ReadAsTheGame(nested(32, "<b/>"), &why)) << why;
    EXPECT_TRUE(ReadAsTheGame(nested(32, ""), &why)) << why;
    EXPECT_FALSE(ReadAsTheGame(nested(32, "<b></b>"), &why));
    EXPECT_NE(why.find("nested deeper than 32 levels"), std::string::npos) << why;
}

// The texts gather the corners of what is allowed: a byte order mark, both kinds of quote, a CDATA
// section whose content ends in "]]", near misses of "]]>" in text, and names with dots, colons
// and non-ASCII letters. White space in values differs by how it is written: a literal tab or line
// break becomes a space, so "a\tb\r\nc" reads "a b c", while &#9; and &#xa; keep their characters.
TEST(WellFormed, WhatXmlAllowsReadsAsLibxml2ReadsIt) {
    // Each document is its lines' literals joined.
    // NOLINTBEGIN(bugprone-suspicious-missing-comma)
    const std::string texts[] = {
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone='yes' ?>\n"
        "<!-- before --><?pi data?>\n<AdConfig><IDs A='x\"y' B=\"&lt;&amp;&gt;&quot;&apos;\"/>"
        "</AdConfig>\n<!-- after --><?pi?> \n",
        "<AdConfig><IDs A=\"&#x10FFFF;&#9;&#xa;&#13;&#x0000000041;\" B=\"a\tb\r\nc  "
        "\"/></AdConfig>",
        "<AdConfig><IDs A = \"1\"\n\tB\t=\t'2' /><![CDATA[<&]]]]><IDs C=\"3\"></IDs ></AdConfig>",
        "<AdConfig>]] > ]]&gt; &#93;]&gt;<IDs \xC3\xA9t\xC3\xA9=\"\xE6\x88\xA6\xF0\x9F\x9A\x80\"/>"
        "</AdConfig>",
        "<?xml version='1.1'?><_r.o-ot:x><IDs x.y-z_0=\"v\" >text</IDs><!---->"
        "<?xml-stylesheet href='a'?></_r.o-ot:x>",
    };
    // NOLINTEND(bugprone-suspicious-missing-comma)
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        std::string why;
        const auto ours = ReadAsTheGame(text, &why);
        const auto theirs = ReadWithLibxml2(text);
        // Asked first, so that a mistake in the test's own text is not blamed on the reader. Both
        // checks must be ASSERTs, since the comparison dereferences both results.
        ASSERT_TRUE(theirs) << "not well-formed to libxml2 either";
        ASSERT_TRUE(ours) << why;
        EXPECT_EQ(*ours, *theirs);
    }
}

// Random damage to a document that uses every construct: the verdicts and readings agree on each.
TEST(WellFormed, DamagedDocumentsGetLibxml2sVerdict) {
    // Has to be well-formed itself, and carries a declaration, comments, both quotes, references,
    // CDATA and a processing instruction, so that random edits land in each kind of construct.
    const std::string base =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- c -->\n"
        "<AdConfig a=\"1\">\n  <IDs AdmobBanner=\"ban&amp;ner\" FlurryID='f\"q' N=\"x &#x41; y\">"
        "text<![CDATA[<raw>]]><?pi data?></IDs>\n  <IDs/>\n</AdConfig>\n<!-- after -->\n";
    const std::string fragments[] = {
        "<",
        ">",
        "&",
        "&#0;",
        "&#x110000;",
        "&#xD800;",
        "&#65;",
        "&#x1F680;",
        "&amp;",
        "&lt",
        "]]>",
        "--",
        "<!--",
        "-->",
        "<?xml version='1.0'?>",
        "<?pi x?>",
        "?>",
        "\"",
        "'",
        "=",
        " ",
        "\n",
        "x=\"1\"",
        "a=\"2\"",
        "\x01",
        "\x7f",
        "<![CDATA[",
        "</IDs>",
        "<IDs>",
        "<b/>",
        "/",
        "\xC3\xA9",
        "\xEF\xBF\xBE",
        "\xED\xA0\x80",
        "\xC3",
        "text",
        "0",
        ".",
        "-",
        "\t",
        "<!",
        "</",
        "/>",
        "<?",
        "\xEF\xBB\xBF",
    };
    // The fixed seed repeats the same damage on each run of the same build. Another standard
    // library may draw other numbers from it, so a round number is no lasting name for a text; the
    // failure message therefore prints the text itself.
    std::mt19937 rng(20261224);
    // Gives 0 to n - 1. n must not be 0, because n - 1 would wrap round to the largest size_t.
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    // Counts only rounds that were compared and read by both. Skipped rounds stay out of it, so
    // they weigh against the lower bound at the end.
    int wellFormed = 0;
    for (int round = 0; round < 4000; ++round) {
        std::string text = base;
        const size_t edits = 1 + pick(3);
        for (size_t e = 0; e < edits; ++e) {
            // The end of the text is a possible position too: an insert there appends, and an
            // erase there removes nothing.
            const size_t at = pick(text.size() + 1);
            switch (pick(3)) {
                case 0:
                    text.insert(at, fragments[pick(std::size(fragments))]);
                    break;
                case 1:
                    text.erase(at, 1 + pick(4));
                    break;
                default:
                    // Copies 1 to 8 bytes from elsewhere in the text, which yields doubled
                    // attributes and tags. The text can't be empty here: up to three edits of at
                    // most four erased bytes each don't use up the base document.
                    text.insert(at, text.substr(pick(text.size()), 1 + pick(8)));
                    break;
            }
        }
        // Where libxml2 goes beyond XML: it reads documents in any encoding it knows (these are
        // UTF-8), and takes the version "1." (XML wants a digit after the point).
        static const std::regex beyondXml(
            "^(\xEF\xBB\xBF)?<\\?xml[^>]*(encoding\\s*=\\s*[\"'](?!UTF-8[\"'])|"
            "version\\s*=\\s*[\"']1\\.[\"'])");
        // Erasing the 0 of "1.0" leaves the version "1.", and erasing the 8 of "UTF-8" leaves
        // another encoding; both rounds are dropped before either parser runs.
        if (std::regex_search(text, beyondXml)) continue;
        const auto theirs = ReadWithLibxml2(text);
        std::string why;
        const auto ours = ReadAsTheGame(text, &why);
        // Where libxml2 takes more names: it has the name characters of the fifth edition of
        // XML 1.0, the reader those of the fourth (a U+FEFF put into a name).
        if (theirs && !ours && why.find("which names may not hold") != std::string::npos) continue;
        // Stops at the first disagreement, so the output holds one text to look into instead of
        // thousands.
        ASSERT_EQ(ours.has_value(), theirs.has_value())
            << "round " << round << ": " << (ours ? "we read" : "we refuse (" + why + ")")
            << ", libxml2 " << (theirs ? "reads" : "refuses") << ":\n"
            << text;
        if (ours) {
            ++wellFormed;
            ASSERT_EQ(*ours, *theirs) << "round " << round << ":\n" << text;
        }
    }
    // Both verdicts must have come up often for the agreement to mean something.
    EXPECT_GT(wellFormed, 400);
    EXPECT_LT(wellFormed, 3600);
}

TEST_F(ConfigTest, ANonCharacterNeverReachesTheConfiguration) {
    // Before, "ab&#0;cd" was read as the id "ab" and "&#xD800;" as bytes that are not UTF-8.
    for (const char* value : {"ab&#0;cd", "&#xD800;", "&#x110000;"}) {
        SCOPED_TRACE(value);
        // The ids and the configuration are static, so without these resets a value from the case
        // before could pass for this one's result.
        QuorvantAds::Reset();
        AdIDs::Reset();
        std::string text = Doc(FullIds());
        const std::string banner = "AdmobBanner=\"" + FullIds()["AdmobBanner"] + "\"";
        // Without a match the replace below would be given npos as its position and throw.
        ASSERT_NE(text.find(banner), std::string::npos);
        text.replace(text.find(banner), banner.size(),
                     std::string("AdmobBanner=\"") + value + "\"");
        // Refusal is checked by its effects too: no id is set, not even the part before the bad
        // reference, and the source still counts as local.
        EXPECT_FALSE(QuorvantAds::temp_parsingxml(text));
        EXPECT_NE(QuorvantAds::LastReadError().find("not an XML character"), std::string::npos)
            << QuorvantAds::LastReadError();
        EXPECT_EQ(AdIDs::AdmobBannerID, std::nullopt);
        EXPECT_EQ(ads::xmltype, ads::XML::Local);
    }
}

}  // namespace
