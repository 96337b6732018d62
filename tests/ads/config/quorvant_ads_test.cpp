/*
 * Checks how configuration documents turn into the global ad state: flags, ids, placement orders,
 * promo lists and addresses. Most tests build an attribute set, render it with `Doc` and read it
 * as a chosen document type, then compare the static fields of `QuorvantAds` and `AdIDs`. The type
 * in `ads::xmltype` decides which rows are read, and a successful packaged or account read moves
 * it on, so the sequence tests depend on delivery order. Fields persist between reads within a
 * test, which is why loops preset or reset them. Failure tests check both the reason and what was
 * left untouched.
 */
#include "ads/config/quorvant_ads.h"

#include <gtest/gtest.h>

#include <set>

#include "ads/config/agame_utils.h"
#include "ads/config/string_cipher.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "support/config_doc.h"
#include "support/log_capture.h"

namespace {

using ads::AdIDs;
using ads::OptText;
using ads::QuorvantAds;
using ads::XML;
using config_test::Attrs;
using config_test::ConfigTest;
using config_test::Doc;
using config_test::FullIds;
using config_test::With;
using config_test::Without;
using config_test::WithPackages;

// Short name for the tables: as an input it means the attribute is absent, as an expected value it
// means the field is unset, which differs from an empty string.
const std::nullopt_t null = std::nullopt;
using Texts = std::vector<std::string>;
using OptTexts = std::vector<OptText>;

// ---- value tests -------------------------------------------------------------------------

// The read is a value: nothing of the state moves until it is applied, and a refused text says
// why without touching anything either.
TEST_F(ConfigTest, ADocumentIsReadIntoAValueAndAppliedInOneStep) {
    const ads::ConfigDocument doc = ads::ReadConfigDocument(Doc(FullIds()));
    ASSERT_TRUE(doc.read) << doc.why;
    EXPECT_EQ(doc.root, "AdConfig");
    ASSERT_EQ(doc.children.size(), 1u);
    EXPECT_EQ(doc.children[0].name, "IDs");
    ASSERT_NE(doc.children[0].Find("AdmobBanner"), nullptr);
    EXPECT_EQ(*doc.children[0].Find("AdmobBanner"), "ca-banner");
    EXPECT_EQ(doc.children[0].Find("NoSuchAttribute"), nullptr);
    // Still unset after a successful parse: the values sit in `doc` alone until `ApplyDocument`
    // runs.
    EXPECT_EQ(AdIDs::AdmobBannerID, null);
    EXPECT_EQ(ads::xmltype, XML::Local);
    EXPECT_EQ(QuorvantAds::xmlObj, nullptr);

    // The root element is left open, so the parse is refused with a reason, and applying the
    // refused value passes that same reason on to `LastReadError`.
    const ads::ConfigDocument refused = ads::ReadConfigDocument("<AdConfig>");
    EXPECT_FALSE(refused.read);
    EXPECT_FALSE(refused.why.empty());
    EXPECT_FALSE(QuorvantAds::ApplyDocument(refused));
    EXPECT_EQ(QuorvantAds::LastReadError(), refused.why);
    EXPECT_EQ(QuorvantAds::xmlObj, nullptr);

    // Applying is the step that writes ids, keeps the document in `xmlObj` and moves the type from
    // `Local` to `AGlobal`.
    ASSERT_TRUE(QuorvantAds::ApplyDocument(doc)) << QuorvantAds::LastReadError();
    EXPECT_EQ(AdIDs::AdmobBannerID, "ca-banner");
    EXPECT_EQ(ads::xmltype, XML::AGlobal);
    ASSERT_NE(QuorvantAds::xmlObj, nullptr);
    EXPECT_EQ(QuorvantAds::xmlObj->root, "AdConfig");
}

TEST_F(ConfigTest, FlagKindsFollowTheTrueTestAndTheirDefaults) {
    struct Case {
        const char* attribute;
        std::optional<std::string> value;  // nullopt: attribute absent
        bool* field;
        // Opposite to `expected` in each row, so a pass proves that the read wrote the field and
        // did not merely leave it alone.
        bool before;
        bool expected;
    };
    // The rows fit one rule: a letter t in either case, anywhere in the value, switches the flag
    // on. So "it" is on, while "Yes", "1" and the empty string are off. The kinds differ only in
    // what an absent attribute gives.
    const Case cases[] = {
        // false when absent
        {"AD_RoundRobin", "true", &QuorvantAds::Ad_RoundRobin, false, true},
        {"AD_RoundRobin", "True", &QuorvantAds::Ad_RoundRobin, false, true},
        {"AD_RoundRobin", "TRUE", &QuorvantAds::Ad_RoundRobin, false, true},
        {"AD_RoundRobin", "it", &QuorvantAds::Ad_RoundRobin, false, true},
        {"AD_RoundRobin", "false", &QuorvantAds::Ad_RoundRobin, true, false},
        {"AD_RoundRobin", "no", &QuorvantAds::Ad_RoundRobin, true, false},
        {"AD_RoundRobin", "", &QuorvantAds::Ad_RoundRobin, true, false},
        {"AD_RoundRobin", "1", &QuorvantAds::Ad_RoundRobin, true, false},
        {"AD_RoundRobin", null, &QuorvantAds::Ad_RoundRobin, true, false},
        // true when absent, even over an earlier false
        {"AD_BigBannerSplash", null, &QuorvantAds::AdmobBigBannerSplash, false, true},
        {"AD_BigBannerSplash", "no", &QuorvantAds::AdmobBigBannerSplash, true, false},
        {"FB_BtnInterActableFill", null, &QuorvantAds::FBBtnInteractableFill, false, true},
        {"FBDelayPanelFill", "off", &QuorvantAds::FBDelayPanelFill, true, false},
        // required flag
        {"ADMobFill", "Yes", &QuorvantAds::AdmobFill, true, false},
        {"ADMobFill", "t", &QuorvantAds::AdmobFill, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attribute) + "=" + c.value.value_or("(absent)"));
        *c.field = c.before;
        // The attribute is removed first and added back only when the row has a value, so nothing
        // from the full set stands in for an absent one.
        Attrs attrs = Without(FullIds(), {c.attribute});
        if (c.value) attrs[c.attribute] = *c.value;
        ASSERT_TRUE(ReadAs(XML::Local, Doc(attrs))) << QuorvantAds::LastReadError();
        EXPECT_EQ(*c.field, c.expected);
    }
}

TEST_F(ConfigTest, TextKindsTakeDefaultsKeepOrFallBack) {
    // Marker values that the document does not contain, so that "kept" can be told apart from
    // "defaulted" and "cleared".
    AdIDs::AdmobVideoID = "kept-video";
    AdIDs::FBNativeFullScreenID = "kept-full";
    ASSERT_TRUE(ReadAs(XML::Local, Doc(FullIds())));
    EXPECT_EQ(AdIDs::AdmobVideoID, "kept-video");  // optional, kept
    EXPECT_EQ(AdIDs::IronSourceId, "");            // optional, default ""
    EXPECT_TRUE(LogHas("!!!!!!!!  Here We Go !!!!!!!"));
    EXPECT_EQ(AdIDs::NativeTitle, "New Game Available");
    EXPECT_EQ(QuorvantAds::FBClickFillAdjustPanal, "-1");
    EXPECT_EQ(AdIDs::FBNativeID_All, "fb-native");  // fallback to FBNativeID
    EXPECT_EQ(AdIDs::FBInterExit_CustomID, "fb-inter");
    EXPECT_EQ(AdIDs::AdmobInter_HighID, "ca-inter");
    EXPECT_EQ(AdIDs::FBNativeFullScreenID, "kept-full");
    // Checks that the stored id is the swapped form. The swap keeps the first character and
    // exchanges the pairs after it: "lacbedf" becomes "lcaebfd".
    EXPECT_EQ(AdIDs::LeadboltAppTrackerID, QuorvantAds::decryptID("lacbedf"));

    // A second read over the same state: attributes that are now present replace the kept and
    // defaulted values. A global read with promo lists needs the package addresses as well, hence
    // `WithPackages`.
    ASSERT_TRUE(ReadAs(XML::Global,
                       Doc(WithPackages(With(FullIds(), {{"FBNative_Exit_AllID", "fb-exit-all"},
                                                         {"AdmobVideo", "ca-video"},
                                                         {"IronSource", "iron"},
                                                         {"FBClickFillAdjustPanal", "0.4"}})))));
    EXPECT_EQ(AdIDs::FBNativeExitID_All, "fb-exit-all");
    // Giving the `All` attribute its own value leaves the custom id on its fallback; the two are
    // resolved separately.
    EXPECT_EQ(AdIDs::FBNativeExitID_Custom, "fb-native-exit");
    EXPECT_EQ(AdIDs::AdmobVideoID, "ca-video");
    EXPECT_EQ(AdIDs::IronSourceId, "iron");
    EXPECT_EQ(QuorvantAds::FBClickFillAdjustPanal, "0.4");
}

// Unlike the plain flags, a value with neither t nor f leaves this one as it was, while an empty
// or absent attribute switches it off and logs a warning.
TEST_F(ConfigTest, OverrideFlagIsThreeWay) {
    struct Case {
        std::optional<std::string> value;
        bool before;
        bool expected;
        const char* warning;
    };
    // "maybe" appears with both starting values, since one row alone could not tell "unchanged"
    // from a fixed result.
    const Case cases[] = {
        {"maybe", true, true, nullptr},  // neither t nor f: unchanged
        {"maybe", false, false, nullptr},
        {"F", true, false, nullptr},
        {"True", false, true, nullptr},
        {"", true, false, "OverrideFlag attribute have no value"},
        {null, true, false, "OverrideFlag attribute not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.value_or("(absent)"));
        // Cleared for each row, so a warning logged by an earlier row is not counted for this one.
        engine::Log::Clear();
        QuorvantAds::OverrideFlag = c.before;
        Attrs attrs = Without(FullIds(), {"OverrideFlag"});
        if (c.value) attrs["OverrideFlag"] = *c.value;
        ASSERT_TRUE(ReadAs(XML::Local, Doc(attrs)));
        EXPECT_EQ(QuorvantAds::OverrideFlag, c.expected);
        bool warned = false;
        // Compares the level along with the text, so the same words logged as plain information
        // would not count.
        for (const auto& line : engine::Log::Lines())
            if (line.level == engine::LogLevel::Warning && c.warning && line.text == c.warning)
                warned = true;
        EXPECT_EQ(warned, c.warning != nullptr);
    }
}

// `promosRead` is separate from `expected` because a flag that ends up true does not by itself
// mean the promo lists were read.
TEST_F(ConfigTest, BackFillEnabledPerDocumentType) {
    struct Case {
        XML type;
        const char* value;
        bool before;
        bool expected;
        bool promosRead;
    };
    // A t in the value means on and an n means off. "yes" has neither: the global document then
    // keeps the earlier flag, while the packaged and account documents switch it off. The promo
    // lists are read only when the value itself says on and the document is not the packaged one.
    const Case cases[] = {
        {XML::Local, "yes", true, false, false},
        {XML::AGlobal, "yes", true, false, false},
        {XML::Global, "yes", true, true, false},  // undecided: kept, promo lists skipped
        {XML::Global, "yes", false, false, false},
        {XML::Global, "no", true, false, false},
        {XML::Global, "none", true, false, false},
        {XML::AGlobal, "N", true, false, false},
        {XML::Global, "True", false, true, true},
        {XML::AGlobal, "TRUE", false, true, true},
        {XML::Global, "it", false, true, true},
        {XML::Local, "true", false, true, false},  // the packaged document has no promo lists
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(ads::XmlName(c.type)) + " " + c.value);
        // Promo lists from an earlier row would otherwise survive and look as if this row had read
        // them. The starting flag is set after the reset so that it is not wiped.
        QuorvantAds::Reset();
        QuorvantAds::isBackFilledEnabled = c.before;
        ASSERT_TRUE(ReadAs(c.type, Doc(WithPackages(With(FullIds(), {{"BackFillEnabled", c.value},
                                                                     {"NativePopupCount", "1"}})))))
            << QuorvantAds::LastReadError();
        EXPECT_EQ(QuorvantAds::isBackFilledEnabled, c.expected);
        // Two signs of a skipped promo read: the address is empty and the popup list has no value
        // at all, which is different from a list of length zero.
        EXPECT_EQ(QuorvantAds::PackageA.empty(), !c.promosRead);
        EXPECT_EQ(QuorvantAds::NativeGameNamePopupList.has_value(), c.promosRead);
        EXPECT_EQ(QuorvantAds::CrossPromoPackages,  // every type joins PackageA..E
                  "https://promo.test/icons/com.maker.a.png*https://promo.test/icons/"
                  "com.maker.b.png*https://promo.test/icons/com.maker.c.png*https://"
                  "promo.test/icons/com.maker.d.png*https://promo.test/icons/com.maker.e.png");
    }
}

// ---- placement orders ----------------------------------------------------------------------

TEST_F(ConfigTest, OrderStringsAreSplitAtEveryCommaAndKeptAsWritten) {
    struct Case {
        const char* text;
        Texts tokens;
    };
    // A text with n commas gives n + 1 tokens, so "" yields one empty token and "," yields two.
    // Blanks and unknown network names are kept, so a lookup sees exactly what the document says.
    const Case cases[] = {
        {"admob,,fb", {"admob", "", "fb"}},
        {" fb", {" fb"}},
        {"fb, admob ", {"fb", " admob "}},
        {"", {""}},
        {",", {"", ""}},
        {"applovin,unknownnet", {"applovin", "unknownnet"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(ReadAs(XML::Local, Doc(With(FullIds(), {{"BannerAdOrder", c.text}}))));
        EXPECT_EQ(QuorvantAds::ni.Tokens(3), c.tokens);
        // Positions count from 0, so the token count is the first position past the end; it must
        // give the fallback name.
        EXPECT_EQ(QuorvantAds::ni.get_adnetworkname(3, static_cast<int>(c.tokens.size())),
                  "no_namefound");
    }
}

TEST_F(ConfigTest, AbsentOrdersTakeDefaultsAndAReadReplacesAPlacementWhole) {
    // Seven names are stored for placement 1 so that the shorter order read later has something to
    // leave behind. The placements checked next take their built-in orders.
    ASSERT_TRUE(ReadAs(XML::Local, Doc(With(FullIds(), {{"GpAdOrder", "admob,fb,x,y,z,w,v"}}))));
    EXPECT_EQ(QuorvantAds::ni.Tokens(3), (Texts{"admob", "fb", "applovin", "orrery"}));
    EXPECT_EQ(QuorvantAds::ni.Tokens(8), (Texts{"startapp", "fb", "admob", "orreryad", "chartboost",
                                                "ironsource", "applovin"}));
    EXPECT_EQ(QuorvantAds::ni.Tokens(1).size(), 7u);

    // The global document shortens placement 1: nothing of the longer order is left over.
    ASSERT_TRUE(ReadAs(XML::Global, Doc(WithPackages(With(FullIds(), {{"GpAdOrder", "fb"}})))));
    EXPECT_EQ(QuorvantAds::ni.Tokens(1), Texts{"fb"});
    EXPECT_EQ(QuorvantAds::ni.get_adnetworkname(1, 1), "no_namefound");
    int placement1 = 0;
    // Counts the raw store entries and does not go through `Tokens`, so a leftover entry is
    // noticed even if the lookup would hide it.
    for (const auto& e : QuorvantAds::ni.idnetowrk.adnetwork) placement1 += e.mp_id == 1;
    EXPECT_EQ(placement1, 1);
    // A placement without any entry gives the same fallback name as a position past the end.
    EXPECT_EQ(QuorvantAds::ni.get_adnetworkname(9, 0), "no_namefound");
}

// Replacing removes the old entries of a placement and appends the new ones. The store goes from
// 5, 5 to 5, 5, 3 and then to 3, 5, so placement 5 ends up behind placement 3 although it was set
// first.
TEST_F(ConfigTest, ReplacingOnePlacementKeepsTheOthersInStoreOrder) {
    QuorvantAds::setdata_orderstring(5, "fb,admob");
    QuorvantAds::setdata_orderstring(3, "admob");
    QuorvantAds::setdata_orderstring(5, "admob");
    const auto& entries = QuorvantAds::ni.idnetowrk.adnetwork;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].mp_id, 3);
    EXPECT_EQ(entries[1].mp_id, 5);
    EXPECT_EQ(entries[1].network_adname, "admob");
    // Positions start again at 0 after a replacement: "admob" was at 1 in the longer order and is
    // at 0 now.
    EXPECT_EQ(entries[1].netowrk_adorder, 0);
}

// ---- promo lists ---------------------------------------------------------------------------

TEST_F(ConfigTest, PromoListWithHolesAndEveryPickReachable) {
    // Count 3 with only name 0 and link 2 given: the lists still get three slots each, and the
    // absent attributes become unset entries, not shorter lists.
    const Attrs attrs = WithPackages(With(FullIds(), {{"NativePopupCount", "3"},
                                                      {"NativeGameName0", "Puzzle"},
                                                      {"NativeURL2", "com.maker.race"}}));
    std::set<std::pair<OptText, OptText>> picks;
    // The pick draws from the engine's random generator, so it is seeded anew before each read.
    // Forty different seeds give each of the three indexes a chance to appear.
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        engine::Random::InitState(seed);
        // A marker that must not show up in `picks`: choosing an index without a name has to clear
        // the field, not keep the old one.
        AdIDs::NativeGameName = "before";
        ASSERT_TRUE(ReadAs(XML::Global, Doc(attrs)));
        picks.insert({AdIDs::NativeGameName, AdIDs::NativeURL});
    }
    EXPECT_EQ(AdIDs::NativePopupCount, 3);
    EXPECT_EQ(QuorvantAds::NativeGameNamePopupList, (OptTexts{"Puzzle", null, null}));
    EXPECT_EQ(QuorvantAds::NativeGameLinkPopupList, (OptTexts{null, null, "com.maker.race"}));
    // Name and link come from the same index, so a pair such as "Puzzle" with "com.maker.race"
    // must not occur. Comparing the whole set rules out mixed pairs and shows that each index was
    // reached.
    const std::set<std::pair<OptText, OptText>> all = {
        {"Puzzle", null}, {null, null}, {null, "com.maker.race"}};
    EXPECT_EQ(picks, all);  // k = 1 leaves both picked values missing
    EXPECT_TRUE(LogHas("NativeGameNamePopupList[0] = Puzzle"));
    EXPECT_TRUE(LogHas("NativeGameLinkPopupList[2] = com.maker.race"));
}

TEST_F(ConfigTest, EmptyOrAbsentPromoListKeepsThePreviousPick) {
    // The cast on `nullptr` gives the braced list a single element type. Null means that the
    // attribute is left out, which reads as a count of 0, and "+0" shows that a leading plus sign
    // is accepted.
    for (const char* count :
         {static_cast<const char*>("0"), "+0", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(count ? count : "(absent)");
        AdIDs::NativeURL = "com.maker.old";
        AdIDs::NativeGameName = "Old";
        Attrs attrs = WithPackages(FullIds());
        if (count) attrs["NativePopupCount"] = count;
        ASSERT_TRUE(ReadAs(XML::Global, Doc(attrs)));
        EXPECT_EQ(AdIDs::NativePopupCount, 0);
        // The list has a value but no elements, so an empty promo list can be told apart from one
        // that was not read.
        EXPECT_EQ(QuorvantAds::NativeGameNamePopupList, OptTexts{});
        // With no entries there is no index to draw, so the earlier pick stays. Compare the case
        // above, where a drawn but empty entry does clear the field.
        EXPECT_EQ(AdIDs::NativeURL, "com.maker.old");
        EXPECT_EQ(AdIDs::NativeGameName, "Old");
    }
}

TEST_F(ConfigTest, LocalPromoListOnlyWhileTheLocalFlagIsOn) {
    const Attrs attrs = WithPackages(With(FullIds(), {{"NativePopupCount", "1"},
                                                      {"NativeGameName0", "Brawl 2"},
                                                      {"NativeURL0", "com.maker.brawl2"}}));
    // The packaged document does not change the local flag, so the flag's earlier value decides,
    // and here that is still false.
    ASSERT_TRUE(ReadAs(XML::Local, Doc(attrs)));  // flag still false: no local list
    EXPECT_FALSE(QuorvantAds::LocalNativeGameNamePopupList.has_value());
    EXPECT_EQ(AdIDs::LocalNativePopupCount, 0);

    ASSERT_TRUE(ReadAs(XML::Global, Doc(With(attrs, {{"LocalNativePopup", "no"}}))));
    EXPECT_FALSE(QuorvantAds::NativeLocalFlag);
    EXPECT_FALSE(QuorvantAds::LocalNativeGameNamePopupList.has_value());

    // The absent attribute switches the flag on, and the local list is filled in this same read.
    // The flag therefore has to be settled before the list is looked at.
    ASSERT_TRUE(ReadAs(XML::Global, Doc(attrs)));  // absent: true
    EXPECT_TRUE(QuorvantAds::NativeLocalFlag);
    EXPECT_EQ(AdIDs::LocalNativePopupCount, 1);
    EXPECT_EQ(AdIDs::LocalNativeGameName, "Brawl 2");
    EXPECT_EQ(AdIDs::LocalNativeURL, "com.maker.brawl2");
    EXPECT_EQ(AdIDs::NativeURL, "com.maker.brawl2");  // the global list reads the same attributes
}

TEST_F(ConfigTest, GlobalOnlyRowsAreLeftAloneByThePackagedDocument) {
    const Attrs attrs = WithPackages(With(
        FullIds(), {{"AD_NativePopup", "true"}, {"adDelay", "3"}, {"LocalNativePopup", "no"}}));
    // Differs both from the 3 in the document and from the default 1, so the three outcomes (kept,
    // read, defaulted) cannot be confused.
    AdIDs::AdDelayValue = "2";
    QuorvantAds::NativeLocalFlag = true;
    ASSERT_TRUE(ReadAs(XML::Local, Doc(attrs)));
    EXPECT_FALSE(QuorvantAds::AD_NativePopupFlag);
    EXPECT_EQ(AdIDs::AdDelayValue, "2");
    EXPECT_TRUE(QuorvantAds::NativeLocalFlag);
    ASSERT_TRUE(ReadAs(XML::Global, Doc(attrs)));
    EXPECT_TRUE(QuorvantAds::AD_NativePopupFlag);
    EXPECT_EQ(AdIDs::AdDelayValue, "3");
    EXPECT_FALSE(QuorvantAds::NativeLocalFlag);
    // An absent delay goes back to the default "1" and does not keep the "3" from the previous
    // read.
    ASSERT_TRUE(ReadAs(XML::Global, Doc(Without(attrs, {"adDelay"}))));
    EXPECT_EQ(AdIDs::AdDelayValue, "1");
}

TEST_F(ConfigTest, PromoAddressesAdmittedByPackageIdAndInstalledGamesOnlyOnAndroid) {
    // One address for each reason to be dropped: an installed game in an icon and in a gif, an
    // icon whose last segment has no extension and so gives no package id, and a gif address
    // without any slash.
    const Attrs attrs = With(WithPackages(FullIds()),
                             {{"PackageC", "https://promo.test/icons/com.maker.installed.png"},
                              {"PackageD", "https://promo.test/icons/no-extension"},
                              {"GICONUR", "https://promo.test/gif/com.maker.installed.gif"},
                              {"GICONUR_B", "https://promo.test/gif/com.maker.b.gif"},
                              {"GICONUR_I", "nopath.gif"},
                              {"FullInsterUR_J", "https://promo.test/full/com.maker.j.jpg"}});
    // Records each id the hook is asked about. It is declared before the subscription that refers
    // to it, so it is destroyed after that subscription.
    std::vector<std::string> asked;
    const engine::Subscription installed =
        ads::ConfigHooks::packageInstalled.Add([&](const std::string& id, bool& present) {
            asked.push_back(id);
            present = id == "com.maker.installed";
        });

    ASSERT_TRUE(ReadAs(XML::Global, Doc(attrs)));  // desktop: no filter, no question asked
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(QuorvantAds::arlist.empty());
    EXPECT_EQ(QuorvantAds::arrpackages[2], "https://promo.test/icons/com.maker.installed.png");
    EXPECT_EQ(QuorvantAds::arrpackages[3], "https://promo.test/icons/no-extension");
    // "nopath.gif" is missing even on desktop: an address without a package id is not admitted to
    // the gif list, whatever the platform. The installed game stays, because that check runs only
    // on Android.
    EXPECT_EQ(QuorvantAds::arlistgif, (Texts{"https://promo.test/gif/com.maker.installed.gif",
                                             "https://promo.test/gif/com.maker.b.gif"}));
    EXPECT_EQ(QuorvantAds::arlistfullinster, Texts{"https://promo.test/full/com.maker.j.jpg"});

    // The desktop read left its lists filled, so they are cleared before the same document is read
    // again under Android rules.
    QuorvantAds::Reset();
    ads::ConfigHooks::onAndroid = true;
    ASSERT_TRUE(ReadAs(XML::Global, Doc(attrs)));
    EXPECT_EQ(QuorvantAds::arlistgif, Texts{"https://promo.test/gif/com.maker.b.gif"});
    // Eight of the ten icons remain: C is installed and D has no package id.
    EXPECT_EQ(
        QuorvantAds::arlist,
        (Texts{
            "https://promo.test/icons/com.maker.a.png", "https://promo.test/icons/com.maker.b.png",
            "https://promo.test/icons/com.maker.e.png", "https://promo.test/icons/com.maker.f.png",
            "https://promo.test/icons/com.maker.g.png", "https://promo.test/icons/com.maker.h.png",
            "https://promo.test/icons/com.maker.i.png",
            "https://promo.test/icons/com.maker.j.png"}));
    // The slot of a filtered address is emptied but not closed up, so later slots keep their
    // index. The plain field and the joined text are not filtered.
    EXPECT_EQ(QuorvantAds::arrpackages[2], null);
    EXPECT_EQ(QuorvantAds::PackageC, "https://promo.test/icons/com.maker.installed.png");
    EXPECT_NE(QuorvantAds::CrossPromoPackages->find("com.maker.installed.png"), std::string::npos);
}

TEST_F(ConfigTest, PackageIdOfAnAddress) {
    // An id of 128 characters is the longest accepted; the second row adds one more and is
    // refused.
    const std::string longest(128, 'a');
    // The id is the last path segment up to its last dot, so "a.b.c.png" gives "a.b.c" and "..png"
    // would give ".", which is refused. Characters such as "%" and blanks are refused as well, so
    // an escaped slash cannot slip in.
    const std::pair<std::string, OptText> cases[] = {
        {"https://promo.test/icons/" + longest + ".png", longest},
        {"https://promo.test/icons/" + longest + "a.png", null},
        {"https://promo.test/icons/a.b.c.png", "a.b.c"},
        {"https://promo.test/com.maker.game.gif", "com.maker.game"},
        {"com.maker.game.png", null},                 // no "/"
        {"https://promotest/icons/game", null},       // no "."
        {"https://promo.test/icons/game", null},      // last segment without "."
        {"https://promo.test/icons/", null},          // nothing after the last "/"
        {"https://promo.test/icons/.png", null},      // empty id
        {"https://promo.test/icons/..png", null},     // "." is no file name
        {"https://promo.test/icons/a..b.png", null},  // ".." never names a file
        {"https://promo.test/icons/a%2Fb.png", null},
        {"https://promo.test/icons/spa ce.png", null},
    };
    for (const auto& [address, id] : cases)
        EXPECT_EQ(QuorvantAds::GetProductName(address), id) << address;
}

TEST_F(ConfigTest, RandomIconAddressCoversAllTenSlots) {
    for (int i = 0; i < 10; ++i) QuorvantAds::arrpackages[i] = "slot" + std::to_string(i);
    // One slot is left unset to show that it is returned like the others and not skipped or drawn
    // again.
    QuorvantAds::arrpackages[9] = null;
    std::set<OptText> seen;
    // With an even draw the chance of missing a given slot in 400 tries is 0.9 to the power of
    // 400, about 5 in 10 to the 19th, so the test does not fail by bad luck.
    for (int i = 0; i < 400; ++i) seen.insert(QuorvantAds::getaddsurlpackage());
    // Nine slot names and the unset one.
    EXPECT_EQ(seen.size(), 10u);
    EXPECT_TRUE(seen.count(null));
}

// ---- failures ------------------------------------------------------------------------------

TEST_F(ConfigTest, AFailureHalfWayKeepsWhatCameBeforeAndNothingAfter) {
    // Markers on fields that are read after the failing attribute. They differ from what the
    // document would store, so any write past the failure would show.
    AdIDs::FBNativeID = "earlier";
    QuorvantAds::AdmobBigBannerSplash = false;
    // Attributes are applied one after another and there is no rollback: what was written before
    // the missing one stays, and the read stops there.
    ASSERT_FALSE(ReadAs(XML::Local, Doc(Without(FullIds(), {"FBAnalyticID"}))));
    EXPECT_NE(QuorvantAds::LastReadError().find("FBAnalyticID"), std::string::npos);
    EXPECT_EQ(AdIDs::AdmobBannerID, "ca-banner");  // before
    EXPECT_EQ(AdIDs::StartAppID, "startapp-1");
    EXPECT_EQ(AdIDs::FBAnalyticID, null);
    EXPECT_EQ(AdIDs::FBNativeID, "earlier");  // after: untouched
    EXPECT_FALSE(QuorvantAds::AdmobBigBannerSplash);
    EXPECT_TRUE(QuorvantAds::ni.idnetowrk.adnetwork.empty());
    EXPECT_EQ(QuorvantAds::CrossPromoPackages, null);
    EXPECT_EQ(ads::AGameUtils::MORE_APPS_DN, "");
    EXPECT_EQ(ads::xmltype, XML::Local);  // no type switch, no event, no final step
    EXPECT_TRUE(Flurry().empty());
    // Saving the id belongs to the final step, so it is absent here although `StartAppID` itself
    // was already set.
    EXPECT_FALSE(prefs.HasKey("StartAppID"));
    EXPECT_TRUE(testing_support::LogHas(engine::LogLevel::Error, "FBAnalyticID"));

    // A failure in the last group: the ids and the developer name are in, the addresses not.
    ASSERT_FALSE(ReadAs(XML::Local, Doc(Without(FullIds(), {"UR"}))));
    EXPECT_EQ(AdIDs::FBAnalyticID, "fb-app");
    EXPECT_EQ(ads::AGameUtils::MORE_APPS_DN, "Maker Studio");
    EXPECT_EQ(ads::AGameUtils::FLURRY_ID, "FLURRY1");
    // Only `UR` was removed, yet `AUR` is empty too: the read stopped before storing it.
    EXPECT_EQ(QuorvantAds::AUR, "");
    EXPECT_EQ(ads::xmltype, XML::Local);
}

// Each row breaks one thing and names a piece of the reason, so a document refused for some other
// cause does not pass.
TEST_F(ConfigTest, FailingDocumentsOfEveryKind) {
    struct Case {
        const char* name;
        XML type;
        std::string text;
        const char* reason;  // part of LastReadError()
    };
    const Attrs net = WithPackages(FullIds());
    // The count rows mark the limits of the number format. 2000000000 still fits a 32-bit int and
    // is refused for its size, while 99999999999 does not fit at all. When a fallback is absent
    // too, the reason names the attribute that needed it, not the fallback.
    const Case cases[] = {
        {"empty text (an envelope that did not open)", XML::Local, "", "well-formed"},
        {"not XML", XML::Local, "PackageA=https://x/y.png", "well-formed"},
        {"unclosed", XML::Local, "<AdConfig><IDs AdmobBanner='x'>", "well-formed"},
        {"two roots", XML::Local, "<a/><b/>", "root elements"},
        {"required attribute", XML::Local, Doc(Without(FullIds(), {"AdmobBanner"})),
         "\"AdmobBanner\""},
        {"required flag", XML::Local, Doc(Without(FullIds(), {"ADMobFill"})), "ADMobFill"},
        {"back fill", XML::AGlobal, Doc(Without(FullIds(), {"BackFillEnabled"})),
         "BackFillEnabled"},
        {"fallback missing too", XML::Local, Doc(Without(FullIds(), {"FBNativePauseID"})),
         "FBNative_Pause_AllID"},
        {"count not decimal", XML::Global, Doc(With(net, {{"NativePopupCount", "3x"}})),
         "NativePopupCount"},
        {"count hex", XML::Global, Doc(With(net, {{"NativePopupCount", "0x3"}})),
         "NativePopupCount"},
        {"count spaced", XML::Global, Doc(With(net, {{"NativePopupCount", " 3"}})),
         "NativePopupCount"},
        {"count negative", XML::Global, Doc(With(net, {{"NativePopupCount", "-1"}})), "negative"},
        {"count too large", XML::Global, Doc(With(net, {{"NativePopupCount", "2000000000"}})),
         "too large"},
        {"count past int", XML::Global, Doc(With(net, {{"NativePopupCount", "99999999999"}})),
         "NativePopupCount"},
        {"promo address missing", XML::AGlobal, Doc(Without(net, {"PackageH"})), "PackageH"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset first, because `ReadAs` then sets the type of the row, and stale values must not
        // satisfy a required attribute.
        QuorvantAds::Reset();
        analytics->flurryEvents.clear();
        EXPECT_FALSE(ReadAs(c.type, c.text));
        EXPECT_NE(QuorvantAds::LastReadError().find(c.reason), std::string::npos)
            << QuorvantAds::LastReadError();
        // A failed read does not move on to the next document type, so a later delivery is still
        // handled as the same kind.
        EXPECT_EQ(ads::xmltype, c.type);
        EXPECT_TRUE(Flurry().empty());
    }
}

TEST_F(ConfigTest, HostileDocumentsFailClearly) {
    // 100000 nested elements would exhaust the stack of a parser that recurses without a limit;
    // the reader has to stop at its depth limit and say so.
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "<a>";
    for (int i = 0; i < 100000; ++i) deep += "</a>";
    // `lol2` expands to ten times "lol", just 30 characters, so the refusal is due to the entity
    // declaration itself and not to the size of the result.
    const std::string laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
        "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">]>"
        "<AdConfig><IDs AdmobBanner=\"&lol2;\"/></AdConfig>";
    // An external entity points at a local file; the declaration has to be refused without the
    // file's content ending up in an id.
    const std::string external =
        "<!DOCTYPE AdConfig [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
        "<AdConfig><IDs AdmobBanner=\"&x;\"/></AdConfig>";
    // Even a document type that declares nothing is refused, with a reason of its own.
    const std::string doctypeOnly = "<!DOCTYPE AdConfig><AdConfig/>";
    const std::string undeclared = Doc(With(FullIds(), {{"DN", "x"}}));
    // The reference is put in after `Doc` has run, because `Doc` escapes ampersands and would turn
    // it into ordinary text. The length 3 covers the x and its two quotes.
    std::string withEntity = undeclared;
    withEntity.replace(withEntity.find("\"x\""), 3, "\"&maker;\"");
    // 2 << 20 is 2097152, so the attribute alone takes 2 MiB.
    const std::string huge = "<AdConfig><IDs DN=\"" + std::string(2 << 20, 'a') + "\"/></AdConfig>";

    const std::pair<const char*, const std::string*> cases[] = {
        {"nested deeper than", &deep},
        {"entity", &laughs},
        {"entity", &external},
        {"document type", &doctypeOnly},
        {"entity reference", &withEntity},
        {"too large", &huge},
    };
    for (const auto& [reason, text] : cases) {
        SCOPED_TRACE(reason);
        EXPECT_FALSE(ReadAs(XML::Local, *text));
        EXPECT_NE(QuorvantAds::LastReadError().find(reason), std::string::npos)
            << QuorvantAds::LastReadError();
        // The refusal comes before anything is applied, unlike an absent attribute, which leaves
        // the earlier fields written.
        EXPECT_EQ(AdIDs::AdmobBannerID, null);
    }

    // Predefined and character references are ordinary XML; an ampersand in a comment is too.
    std::string fine = Doc(With(FullIds(), {{"DN", "Maker & Sons"}}));
    // Edits the rendered text, where the ampersand is already escaped: the 16 characters are
    // "Maker &amp; Sons" as `Doc` writes it, and the 10 on the next line are the root tag.
    fine.replace(fine.find("Maker &amp; Sons"), 16, "Maker &amp; Sons &#169;");
    fine.replace(fine.find("<AdConfig>"), 10, "<AdConfig><!-- Tom & Jerry -->");
    ASSERT_TRUE(ReadAs(XML::Local, fine)) << QuorvantAds::LastReadError();
    EXPECT_EQ(ads::AGameUtils::MORE_APPS_DN, "Maker & Sons \u00a9");
}

// ---- the document sequence -----------------------------------------------------------------

TEST_F(ConfigTest, PackagedAccountGlobalSwitchTypesAndSendEvents) {
    // Has to be on before the first read, since the test expects all three events on this channel
    // too.
    analytics->facebookInitialized = true;
    // The account document does without the developer name and both addresses, which shows that it
    // is read by shorter rules. Its banner id is there to prove that ids in it are ignored.
    const Attrs account = WithPackages(
        With(Without(FullIds(), {"DN", "UR", "AUR"}), {{"AdmobBanner", "account-banner"}}));
    const Attrs global = WithPackages(
        With(FullIds(), {{"AdmobBanner", "global-banner"}, {"UR", "https://promo.test/g2.xml"}}));

    // The packaged document is passed as plain text, while the two network documents below go
    // through `init` as encrypted envelopes. The order matters, because each call is read as the
    // type the previous one left behind.
    ASSERT_TRUE(QuorvantAds::temp_parsingxml(Doc(FullIds())));
    EXPECT_EQ(ads::xmltype, XML::AGlobal);
    EXPECT_TRUE(LogHas("localadscomplete"));
    EXPECT_EQ(prefs.GetString("StartAppID"), "startapp-1");

    ASSERT_TRUE(QuorvantAds::init(ads::StringCipher::Encrypt(Doc(account), passPhrase)));
    EXPECT_EQ(ads::xmltype, XML::Global);
    EXPECT_EQ(QuorvantAds::isadIDS_loadcounter, 0);
    EXPECT_EQ(AdIDs::AdmobBannerID, "ca-banner");  // the account document sets no ids
    EXPECT_EQ(QuorvantAds::PackageF, "https://promo.test/icons/com.maker.f.png");
    EXPECT_TRUE(LogHas("Acount type complete"));
    EXPECT_TRUE(LogHas("Successfully Read::::"));

    ASSERT_TRUE(QuorvantAds::init(ads::StringCipher::Encrypt(Doc(global), passPhrase)));
    EXPECT_EQ(ads::xmltype, XML::Global);
    EXPECT_EQ(AdIDs::AdmobBannerID, "global-banner");
    // The global document replaces the address from which later global documents are fetched.
    EXPECT_EQ(QuorvantAds::UR, "https://promo.test/g2.xml");
    EXPECT_EQ(QuorvantAds::isadIDS_loadcounter, 2);  // arrived; only the account read resets it
    EXPECT_TRUE(LogHas("Globalxml type complete"));

    const Texts events = {"InGame XML Available", "Account XML Available",
                          "OnlineGame XML Available"};
    EXPECT_EQ(Flurry(), events);
    ASSERT_EQ(analytics->facebookEvents.size(), 3u);
    // Both channels get the same names in the same order, and each Facebook event carries the
    // value 1.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(analytics->facebookEvents[i].first, events[i]);
        EXPECT_EQ(analytics->facebookEvents[i].second, 1.0);
    }
}

TEST_F(ConfigTest, ASecondIdsElementInThePackagedDocumentReadsAsAnAccountDocument) {
    const Attrs second = WithPackages(With(FullIds(), {{"AdmobBanner", "second-banner"},
                                                       {"DN", "Second Name"},
                                                       {"GICONUR", "https://p.test/com.x.gif"}}));
    // The first element is read by the packaged rules and switches the type to `AGlobal`, so the
    // second one falls under the account rules: its banner id and name are ignored, but its gif
    // address is taken.
    ASSERT_TRUE(QuorvantAds::temp_parsingxml(Doc(std::vector<Attrs>{FullIds(), second})));
    EXPECT_EQ(AdIDs::AdmobBannerID, "ca-banner");
    EXPECT_EQ(ads::AGameUtils::MORE_APPS_DN, "Maker Studio");
    EXPECT_EQ(QuorvantAds::arlistgif, Texts{"https://p.test/com.x.gif"});  // promo lists read
    EXPECT_EQ(ads::xmltype, XML::AGlobal);  // counter 0: the account switch does not happen
    // The second element adds no event of its own, so one packaged document is counted once.
    EXPECT_EQ(Flurry(), Texts{"InGame XML Available"});
}

TEST_F(ConfigTest, AccountDocumentDeliveredTwiceIsReadOnce) {
    ads::xmltype = XML::AGlobal;
    const Attrs account = With(WithPackages(FullIds()), {{"PackageJ", "https://p.test/first.png"}});
    // Called directly with plain text, without the envelope that `init` opens.
    ASSERT_TRUE(QuorvantAds::setDataObj(Doc(account)));
    // The repeat reports success although it is ignored, so a caller cannot tell from the result
    // that nothing was read.
    ASSERT_TRUE(
        QuorvantAds::setDataObj(Doc(With(account, {{"PackageJ", "https://p.test/second.png"}}))));
    EXPECT_EQ(QuorvantAds::PackageJ, "https://p.test/first.png");
    EXPECT_TRUE(LogHas("Data Already Set..."));

    // A first delivery that fails to read still counts as delivered.
    QuorvantAds::Reset();
    ads::xmltype = XML::AGlobal;
    // The envelope opens but the text inside is not well-formed, so the failure comes from the
    // read and not from the decryption.
    EXPECT_FALSE(QuorvantAds::init(ads::StringCipher::Encrypt("<broken", passPhrase)));
    ASSERT_TRUE(QuorvantAds::init(ads::StringCipher::Encrypt(Doc(account), passPhrase)));
    // Empty, because the intact second delivery was skipped as a duplicate; for the same reason
    // the type does not move on to `Global`.
    EXPECT_EQ(QuorvantAds::PackageJ, "");
    EXPECT_EQ(ads::xmltype, XML::AGlobal);
}

TEST_F(ConfigTest, GlobalDocumentDeliveredTwiceIsReadTwice) {
    ads::xmltype = XML::Global;
    const Attrs global = WithPackages(FullIds());
    // The type stays at `Global` after this read, so the second delivery is read by the same
    // rules, and it overwrites the values and sends its event again.
    ASSERT_TRUE(QuorvantAds::init(ads::StringCipher::Encrypt(Doc(global), passPhrase)));
    ASSERT_TRUE(QuorvantAds::init(
        ads::StringCipher::Encrypt(Doc(With(global, {{"AdmobBanner", "second"}})), passPhrase)));
    EXPECT_EQ(AdIDs::AdmobBannerID, "second");
    EXPECT_EQ(Flurry(), (Texts{"OnlineGame XML Available", "OnlineGame XML Available"}));
}

TEST_F(ConfigTest, NetworkResultsWithoutADocument) {
    ads::xmltype = XML::AGlobal;
    // No document is not an error for the caller: the call succeeds and only the counter records
    // that the fetch brought nothing.
    ASSERT_TRUE(QuorvantAds::init(std::nullopt));  // the fetch failed
    EXPECT_EQ(QuorvantAds::isadIDS_loadcounter, 1);

    // Decryption gives an empty string here, which then fails as a document, so this call returns
    // false where the one above returned true. Both are counted.
    EXPECT_FALSE(QuorvantAds::init("bm90IGFuIGVudmVsb3Bl"));  // does not open: ""
    EXPECT_EQ(QuorvantAds::isadIDS_loadcounter, 2);
    EXPECT_EQ(ads::xmltype, XML::AGlobal);

    QuorvantAds::Reset();
    // Set after the reset, which would otherwise clear it.
    QuorvantAds::HaltEverything = true;  // no connection: network documents are ignored
    ads::xmltype = XML::Global;
    EXPECT_TRUE(QuorvantAds::init(std::nullopt));
    EXPECT_TRUE(QuorvantAds::init(ads::StringCipher::Encrypt(Doc(FullIds()), passPhrase)));
    // Neither a failed fetch nor a readable document is counted or stored while everything is
    // halted, yet both calls return true.
    EXPECT_EQ(QuorvantAds::isadIDS_loadcounter, 0);
    EXPECT_EQ(QuorvantAds::dataObj, null);
    ads::xmltype = XML::Local;
    // The halt applies to network documents only, so the ids shipped with the game still load
    // without a connection.
    EXPECT_TRUE(QuorvantAds::temp_parsingxml(Doc(FullIds())));  // the packaged one is read
    EXPECT_EQ(AdIDs::AdmobBannerID, "ca-banner");
}

// ---- ids -----------------------------------------------------------------------------------

TEST_F(ConfigTest, DecryptIdSwapsInnerPairs) {
    // The first character stays and the following ones are exchanged in pairs: "abcde" is a, bc,
    // de and becomes a, cb, ed. With an even length the last character has no partner and stays,
    // as the f in "abcdef". Four characters or none give an empty result. Pairs are made of whole
    // characters, so the multi-byte rows must not be torn apart.
    const std::pair<const char*, const char*> cases[] = {
        {"abcdef", "acbedf"},
        {"abcde", "acbed"},
        {"abcd", ""},
        {"", ""},
        {"a1b2c3d4e", "ab1c2d3e4"},
        {"\u00e9abcd\u00e8", "\u00e9badc\u00e8"},
        {"a\U0001F680bcd", "ab\U0001F680dc"},
        {"\377abcd", "\377badc"},  // not UTF-8: bytes are the characters
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(QuorvantAds::decryptID(in), out) << in;
        // A refused id gives an empty string, from which nothing can be restored, so only real
        // results are swapped back.
        if (*out) {
            EXPECT_EQ(QuorvantAds::decryptID(out), in);  // its own inverse
        }
    }
    // The two short rows are the ones that must have logged this message.
    EXPECT_TRUE(LogHas("Unable to Decrypt ID. Please verify the Encrypted IDs."));
}

}  // namespace
