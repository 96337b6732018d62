/*
 * Runs the vekdoc program's read command on sequences of config documents and checks the JSON it
 * prints. The documents are applied in argument order to one state, so a later value replaces an
 * earlier one. The first failure ends the sequence with exit code 1, and the state reached so far
 * is still printed. The tests write their inputs to a temporary folder, enciphered with the same
 * StringCipher the ads code uses or left plain.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "ads/config/string_cipher.h"
#include "support/config_doc.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

using config_test::Attrs;
using config_test::Doc;
using config_test::FullIds;
using config_test::With;
using config_test::Without;
using config_test::WithPackages;
using nlohmann::json;
using testing_support::ProcessResult;
using testing_support::RunProgram;

// Gives each test its own folder and pass phrase. The dir member is initialized from temp, so temp
// must stay declared before it.
class VekdocRead : public ::testing::Test {
  protected:
    testing_support::TempDir temp;
    std::string dir = temp.path();
    const std::string phrase = "Vekdoc-read-0001";

    std::string Write(const std::string& name, const std::string& content) {
        return temp.Write(name, content);
    }
    // Output must be valid JSON whatever the exit code. It is tested before parsing because parse
    // throws on bad input; an empty object lets the test go on and report its remaining
    // mismatches.
    json Run(const std::string& args, int expectedCode) {
        ProcessResult r = RunProgram(VEKDOC_BIN, args, dir);
        EXPECT_EQ(r.code, expectedCode) << r.err;
        EXPECT_TRUE(json::accept(r.out)) << r.out;
        return json::accept(r.out) ? json::parse(r.out) : json::object();
    }
};

TEST_F(VekdocRead, EnvelopesReadInSequenceGiveTheGamesState) {
    const std::string pass = Write("pass", phrase + "\n");
    const Attrs account = WithPackages(Without(FullIds(), {"DN", "UR", "AUR"}));
    // The global document comes last and carries values of its own, so finding them in the result
    // shows that it was applied over the earlier two. The empty entry in "fb,,admob" must survive
    // as an empty string, which keeps the positions in the order.
    const Attrs global = With(WithPackages(FullIds()), {{"BannerAdOrder", "fb,,admob"},
                                                        {"PackageB", "https://p.test/com.x.b.png"},
                                                        {"AdmobBanner", "global-banner"}});
    const std::string packaged = Write("p.env", ads::StringCipher::Encrypt(Doc(FullIds()), phrase));
    const std::string acc = Write("a.env", ads::StringCipher::Encrypt(Doc(account), phrase));
    const std::string glob = Write("g.env", ads::StringCipher::Encrypt(Doc(global), phrase));

    json out =
        Run("--pass-file " + pass + " read --android --installed com.x.b --installed other " +
                packaged + " " + acc + " " + glob,
            0);
    // Indexing a JSON object that is not const adds a missing key as null, so this and the other
    // null checks also hold when the key is absent.
    EXPECT_EQ(out["error"], nullptr);
    EXPECT_EQ(out["xmltype"], "Global");
    EXPECT_EQ(out["AdIDs"]["AdmobBannerID"], "global-banner");
    EXPECT_EQ(out["AdIDs"]["AdmobVideoID"], nullptr);  // never set
    EXPECT_EQ(out["AdIDs"]["AdDelayValue"], "1");
    EXPECT_EQ(out["QuorvantAds"]["AdmobBigBannerSplash"], true);
    EXPECT_EQ(out["QuorvantAds"]["PackageB"], "https://p.test/com.x.b.png");
    EXPECT_EQ(out["QuorvantAds"]["arlist"].size(), 9u);  // installed com.x.b left out
    EXPECT_EQ(out["QuorvantAds"]["xmlObj"], "AdConfig");
    EXPECT_EQ(out["AGameUtils"]["MORE_APPS_DN"], "Maker Studio");
    EXPECT_EQ(out["orders"]["3"], json::array({"fb", "", "admob"}));
    EXPECT_EQ(out["orders"]["0"].size(), 6u);
    // One event per document, in the order they were read.
    EXPECT_EQ(out["events"], json::array({"InGame XML Available", "Account XML Available",
                                          "OnlineGame XML Available"}));
    EXPECT_NE(std::find(out["log"].begin(), out["log"].end(), "localadscomplete"),
              out["log"].end());
}

TEST_F(VekdocRead, AFailingDocumentStopsTheSequenceAndExitsOne) {
    const std::string packaged = Write("p.xml", Doc(FullIds()));
    // The middle document lacks one attribute, so there is a good document on each side: the first
    // must take effect and the third must not.
    const std::string broken = Write("a.xml", Doc(Without(FullIds(), {"BackFillEnabled"})));
    const std::string global = Write("g.xml", Doc(WithPackages(FullIds())));

    json out = Run("read --plain " + packaged + " " + broken + " " + global, 1);
    ASSERT_TRUE(out["error"].is_string());
    // The message has to name both the file and the attribute that is missing from it.
    EXPECT_NE(out["error"].get<std::string>().find("a.xml: "), std::string::npos);
    EXPECT_NE(out["error"].get<std::string>().find("BackFillEnabled"), std::string::npos);
    EXPECT_EQ(out["xmltype"], "AGlobal");  // the global document was never applied
    EXPECT_EQ(out["events"], json::array({"InGame XML Available"}));
    EXPECT_EQ(out["QuorvantAds"]["arrpackages"][0], nullptr);

    // An envelope made with another pass phrase: the first document fails, state stays initial.
    const std::string pass = Write("pass", phrase + "\n");
    const std::string foreign =
        Write("f.env", ads::StringCipher::Encrypt(Doc(FullIds()), "Another-phrase-1"));
    out = Run("--pass-file " + pass + " read " + foreign, 1);
    // Nothing was applied, so this is the value the state starts with.
    EXPECT_EQ(out["xmltype"], "Local");
    EXPECT_EQ(out["AdIDs"]["AdmobBannerID"], nullptr);
    EXPECT_NE(out["log"].dump().find("does not open"), std::string::npos);
    // The message is compared whole: it begins with the path as given and lists the possible
    // causes without choosing one.
    EXPECT_EQ(out["error"], foreign +
                                ": the envelope does not open (not an envelope, damaged, or "
                                "made with another pass phrase)");
    // The log is part of the printed output, so the pass phrase must not turn up there.
    EXPECT_EQ(out["log"].dump().find(phrase), std::string::npos);
}

TEST_F(VekdocRead, TheShippedDocumentsReadInSequence) {
    const std::string src = std::string(BRAWLER_ASSET_DIR) + "/source/";
    // The sources are read with --plain, so no pass phrase is needed. They go in the same order as
    // above: packaged, account, global.
    json out = Run("read --plain " + src + "UserDetails.xml " + src + "server/account.xml " + src +
                       "server/global.xml",
                   0);
    EXPECT_EQ(out["error"], nullptr);
    EXPECT_EQ(out["xmltype"], "Global");
    EXPECT_EQ(out["AdIDs"]["LeadboltAppTrackerID"], "LB-48213-brawler");
    EXPECT_EQ(out["QuorvantAds"]["isBackFilledEnabled"], true);
    EXPECT_EQ(out["QuorvantAds"]["arrpackages"].size(), 10u);
    // Only presence is asked for here, so the number of these entries may change with the
    // documents.
    EXPECT_FALSE(out["QuorvantAds"]["arlistgif"].empty());
}

}  // namespace
