/*
 * Drives the consent screen through a small scene of two panels, checking which panel shows, what
 * answer is stored and which scene follows. Each test sets up pictures, stored preferences and the
 * process-wide firstcount, then calls Open, which loads the scene and steps the world until the
 * picture requests end. The button handlers are then called directly, and the results are read
 * back from the panels, the preferences, the recorded analytics or the active scene. The order
 * matters: firstcount and the ConsentAd preference must be set before Open, because together they
 * decide whether the screen is skipped.
 */
#include "ads/mediation/consent_controller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "ads/config/ad_keys.h"
#include "platform/core/scene.h"
#include "platform/prefs/pref_store.h"
#include "platform/services/analytics.h"
#include "platform/services/services.h"
#include "platform/ui/widgets.h"
#include "support/files.h"
#include "support/http_server.h"
#include "support/world_fixture.h"

namespace {

using ads::AdsConsentFirstController;
using testing_support::StepUntil;

// Both panels start inactive with their Image disabled, so a test can tell a loaded picture (Image
// enabled) from a shown panel (object active).
constexpr const char* kConsentScene = R"({"name": "Consent", "objects": [
  {"name": "Consent", "components": [{"type": "AdsConsentFirstController",
    "consentad_untickpanel": "/Ask", "consenttad_tickpanel": "/Thanks"}]},
  {"name": "Ask", "active": false, "components": [{"type": "Image", "enabled": false}]},
  {"name": "Thanks", "active": false, "components": [{"type": "Image", "enabled": false}]}]})";

// Gives each test its own in-memory preferences, recording analytics and asset folder. Splash is
// the scene the controller moves on to, so it has to be registered beside Consent.
class ConsentScreenTest : public testing_support::WorldTest {
  protected:
    ConsentScreenTest() {
        engine::PlayerPrefs::Use(&prefs);
        engine::Services::Provide<engine::Analytics>(analytics);
        savedAssets = engine::Application::assetPath();
        engine::Application::SetAssetPath(assets);
        std::filesystem::create_directories(assets + "/StreamingAssets");
        ads::keys::kGameId.SetText("brw");
        AddScene("Consent", kConsentScene);
        AddScene("Splash", R"({"name": "Splash", "objects": [{"name": "Loader"}]})");
    }
    // The preferences, services and asset path are process-wide. They are put back here, in the
    // body, while prefs still exists, since PlayerPrefs was given a pointer to that member.
    ~ConsentScreenTest() override {
        engine::Application::SetAssetPath(savedAssets);
        engine::PlayerPrefs::Use(nullptr);
        engine::Services::Reset();
    }

    void Picture(const std::string& name) {
        testing_support::WriteFile(assets + "/StreamingAssets/" + name, "picture bytes");
    }
    // Loads the consent scene and steps until both picture requests have ended.
    AdsConsentFirstController* Open() {
        EXPECT_NE(world.LoadScene("Consent", engine::LoadSceneMode::Single), nullptr);
        Frames(1);
        // One frame is enough for a skip to reach Splash; null therefore tells the caller that the
        // consent screen was passed over.
        if (Scene() != "Consent") return nullptr;
        auto* c = Obj("/Consent")->GetComponent<AdsConsentFirstController>();
        StepUntil(world, delta,
                  [&] { return world.Extension<engine::WebRequests>()->running() == 0; });
        Frames(1);
        return c;
    }
    std::string Scene() const {
        engine::Scene* s = engine::SceneManager::GetActiveScene();
        return s ? s->name() : "";
    }
    engine::Image* ImageOf(const char* path) { return Obj(path)->GetComponent<engine::Image>(); }

    engine::PrefStore prefs = engine::PrefStore::InMemory();
    std::shared_ptr<engine::RecordingAnalytics> analytics =
        std::make_shared<engine::RecordingAnalytics>();
    std::string savedAssets;
    const std::string assets = tempDir + "/assets";
};

TEST_F(ConsentScreenTest, FirstRunWaitsShowsTheQuestionOnceItsPictureLoadsThenConfirmMovesOn) {
    Picture("brwConsentS1.jpg");
    Picture("brwConsentS2.jpg");
    AdsConsentFirstController* c = Open();
    ASSERT_NE(c, nullptr) << "the first run must not skip";
    // The counter has moved to 1, which is what keeps later screens in this process from skipping.
    EXPECT_EQ(AdsConsentFirstController::firstcount, 1);
    EXPECT_TRUE(Obj("/Ask")->activeSelf());
    EXPECT_FALSE(Obj("/Thanks")->activeSelf());  // its picture is in, the panel waits for a tick
    for (const char* p : {"/Ask", "/Thanks"}) {
        EXPECT_TRUE(ImageOf(p)->enabled()) << p;
        EXPECT_FALSE(ImageOf(p)->sprite.empty()) << p;
    }
    EXPECT_NE(ImageOf("/Ask")->sprite.find("StreamingAssets/brwConsentS1.jpg"), std::string::npos);

    c->On_tickbutton();
    EXPECT_TRUE(Obj("/Thanks")->activeSelf());
    EXPECT_FALSE(Obj("/Ask")->activeSelf());
    c->On_Untickbutton();
    EXPECT_FALSE(Obj("/Thanks")->activeSelf());
    EXPECT_TRUE(Obj("/Ask")->activeSelf());
    // Ticking and unticking only swap the panels. The fallback of -1 comes back because nothing is
    // stored until the confirm button.
    EXPECT_EQ(prefs.GetInt("ConsentAd", -1), -1);

    c->On_tickbutton();
    c->On_consentokbutton();
    Frames(1);
    EXPECT_EQ(prefs.GetInt("ConsentAd"), 1);
    EXPECT_EQ(Scene(), "Splash");
}

TEST_F(ConsentScreenTest, ConsentFromAnEarlierRunSkipsOnlyTheFirstScreenOfTheProcess) {
    Picture("brwConsentS1.jpg");
    prefs.SetInt("ConsentAd", 1);
    // A stored 1 with the counter still at its first-run value goes straight to Splash, so Open
    // returns null.
    EXPECT_EQ(Open(), nullptr);
    EXPECT_EQ(Scene(), "Splash");

    // The main menu's controls, or any later screen: no skip, and the question stays hidden
    // although its picture loads, since the answer is already stored.
    AdsConsentFirstController* again = Open();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(ImageOf("/Ask")->enabled());
    EXPECT_FALSE(Obj("/Ask")->activeSelf());
}

TEST_F(ConsentScreenTest, PicturesAreLookedUpUnderTheGameIdPrefixAlsoInAFolderWithASpace) {
    const struct {
        std::string gameId, folder, shownFolder, first, second;
    } cases[] = {
        {"brw", assets, assets, "brwConsentS1.jpg", "brwConsentS2.jpg"},
        {"", assets, assets, "ConsentS1.jpg", "ConsentS2.jpg"},
        {"brw", tempDir + "/My Games", tempDir + "/My%20Games", "brwConsentS1.jpg",
         "brwConsentS2.jpg"},
        // Given relative, as --assets build/assets: the address still names the real folder.
        {"brw", tempDir + "/rel", tempDir + "/rel", "brwConsentS1.jpg", "brwConsentS2.jpg"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE("GameId '" + k.gameId + "' in " + k.folder);
        // With the counter at 1 no row can skip, and as no answer is stored the question panel may
        // open.
        AdsConsentFirstController::firstcount = 1;
        ads::keys::kGameId.SetText(k.gameId);
        // This row hands over a path relative to the working directory, yet the expected address
        // and sprite both use the full folder.
        const bool relative = k.folder == tempDir + "/rel";
        engine::Application::SetAssetPath(relative ? std::filesystem::relative(k.folder).string()
                                                   : k.folder);
        std::filesystem::create_directories(k.folder + "/StreamingAssets");
        testing_support::WriteFile(k.folder + "/StreamingAssets/" + k.first, "picture bytes");
        AdsConsentFirstController* c = Open();
        ASSERT_NE(c, nullptr);
        // The address escapes the space, so "My Games" becomes "My%20Games", while the sprite
        // checked below keeps the plain file path. The second picture is never written here; only
        // its address is compared.
        EXPECT_EQ(c->imagePath1, "file:///" + k.shownFolder + "/StreamingAssets/" + k.first);
        EXPECT_EQ(c->imagePath2, "file:///" + k.shownFolder + "/StreamingAssets/" + k.second);
        EXPECT_TRUE(Obj("/Ask")->activeSelf());
        EXPECT_EQ(ImageOf("/Ask")->sprite, k.folder + "/StreamingAssets/" + k.first);
        // Removed so that no later row can find this row's picture.
        std::filesystem::remove(k.folder + "/StreamingAssets/" + k.first);
    }
}

// The two pictures load independently: the missing first one is logged and leaves its panel
// untouched, while the second still enables its Image.
TEST_F(ConsentScreenTest, AMissingPictureLeavesItsPanelAsTheSceneHasIt) {
    Picture("brwConsentS2.jpg");
    ASSERT_NE(Open(), nullptr);
    EXPECT_TRUE(LogHas("filenotfound"));
    EXPECT_FALSE(Obj("/Ask")->activeSelf());
    EXPECT_FALSE(ImageOf("/Ask")->enabled());
    EXPECT_TRUE(ImageOf("/Thanks")->enabled());
}

TEST_F(ConsentScreenTest, MainMenuControlsChangeTheAnswerAndReportItWithoutLeaving) {
    AdsConsentFirstController::firstcount = 1;
    AdsConsentFirstController* c = Open();
    ASSERT_NE(c, nullptr);
    c->On_consentokMainbutton();
    EXPECT_EQ(prefs.GetInt("ConsentAd"), 1);
    c->On_withdraw();
    // The fallback of -1 separates a stored refusal, 0, from no answer at all.
    EXPECT_EQ(prefs.GetInt("ConsentAd", -1), 0);
    Frames(1);
    EXPECT_EQ(Scene(), "Consent");
    EXPECT_EQ(analytics->flurryEvents,
              (std::vector<std::string>{"Main Menu Consent Check", "Main Menu Consent UnCheck"}));
    // Withdrawn, the next launch asks again.
    AdsConsentFirstController::firstcount = 0;
    // Resetting the counter stands in for a new process. A stored 0 does not skip, whereas a
    // stored 1 would have made Open return null.
    EXPECT_NE(Open(), nullptr);
}

}  // namespace
