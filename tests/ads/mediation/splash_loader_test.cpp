#include "ads/mediation/splash_loader.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <regex>

#include "ads/config/ad_ids.h"
#include "ads/config/agame_utils.h"
#include "ads/config/quorvant_ads.h"
#include "ads/config/string_cipher.h"
#include "ads/config/utils_vek_sdk.h"
#include "ads/mediation/native_ad_test.h"
#include "ads/promo/full_inster_image_controller.h"
#include "ads/promo/house_promos.h"
#include "platform/anim/animator.h"
#include "platform/core/scene.h"
#include "platform/core/settings.h"
#include "platform/prefs/pref_store.h"
#include "platform/services/analytics.h"
#include "platform/services/services.h"
#include "platform/ui/widgets.h"
#include "support/files.h"
#include "support/http_server.h"
#include "support/promo_server.h"
#include "support/world_fixture.h"

namespace {

namespace fs = std::filesystem;
using ads::QuorvantAds;
using ads::Quorviclocal;
using testing_support::ReadFile;
using testing_support::StepUntil;
using testing_support::WriteFile;

// The loader finds its objects by absolute path. Most panels start inactive, so Shown() proves
// that the sequence opened them, while HomePromo starts active because one test expects it to be
// hidden. ManagerProbe is an empty template: its clone in the world is the sign that the ad
// manager was created.
constexpr const char* kSplashScene = R"({"name": "Splash", "objects": [
  {"name": "Bar", "components": [{"type": "Animator", "controller": "LoadingBar"}]},
  {"name": "Words", "components": [{"type": "Text"}]},
  {"name": "Disclaimer", "active": false, "components": [{"type": "Image", "enabled": false}]},
  {"name": "Picture", "active": false, "components": [{"type": "Image", "enabled": false}]},
  {"name": "HomePromo"}, {"name": "NativeMedium", "active": false},
  {"name": "NativeSmall", "active": false}, {"name": "Gif", "active": false},
  {"name": "Popup", "active": false},
  {"name": "Loader", "components": [
    {"type": "Quorviclocal", "adManagerTemplate": {"template": "ManagerProbe"},
     "LoadingBar": "/Bar", "load_Text": "/Words", "disclamerText": "/Disclaimer",
     "panelhomead": "/HomePromo", "fbnativemedium": "/NativeMedium", "fbnativesmall": "/NativeSmall",
     "GifHandlerObj": "/Gif", "NativePopup": "/Popup"},
    {"type": "PrivacyTextGetter", "G_loadingsplash": "/Picture"}]}]})";

// The build's asset folder links the checkout's plain sources.
const std::string kSource = std::string(BRAWLER_ASSET_DIR) + "/source/";

// The sample documents with their addresses moved to `base` ("http://127.0.0.1:PORT").
std::string Sample(const std::string& name, const std::string& base) {
    const std::string text = ReadFile(kSource + name);
    // Replaces the sample port 8765 and its host wherever they occur and keeps the path after
    // them. The base serves as a regex format string, so it must not contain a dollar sign.
    return std::regex_replace(text, std::regex("http://127\\.0\\.0\\.1:8765"), base);
}

class SplashLoaderTest : public testing_support::WorldTest {
  protected:
    SplashLoaderTest() {
        engine::PlayerPrefs::Use(&prefs);
        engine::Services::Provide<engine::Analytics>(analytics);
        savedAssets = engine::Application::assetPath();
        savedPhrase = ads::AGameUtils::Cipher_Passwords;
        ads::AGameUtils::Cipher_Passwords = kPhrase;
        fs::create_directories(assets + "/StreamingAssets");
        fs::create_directories(assets + "/templates");
        fs::create_directories(assets + "/animators");
        fs::copy_file(std::string(BRAWLER_ASSET_DIR) + "/animators/LoadingBar.json",
                      assets + "/animators/LoadingBar.json");
        WriteFile(assets + "/templates/ManagerProbe.json", R"({"name": "ManagerProbe"})");
        engine::Application::SetAssetPath(assets);
        engine::Settings::Clear();
        engine::Settings::Set("networkReachability", "lan");
        // The connectivity check fails unless a test points it at a server of its own.
        engine::Settings::Set("connectivityCheckUrl", "file://" + tempDir + "/no-connection");
        QuorvantAds::Reset();
        ads::AdIDs::Reset();
        Quorviclocal::ResetStatics();
        prefs.SetString("GameId", "brw");
        Words("Sharpening fists\nWarming up");
        Packaged("file://" + tempDir + "/nowhere");
        WriteFile(assets + "/StreamingAssets/brwDisclaimer.png", "png");
        WriteFile(assets + "/StreamingAssets/brwUserSplash.jpg", "jpg");
        for (const char* n : {"Consent", "Splash", "GifPromo", "FullScreenPromo", "MainMenu_LS3"})
            AddScene(n, n == std::string("Splash")
                            ? kSplashScene
                            : std::string(R"({"name": ")") + n + R"(", "objects": []})");
    }
    ~SplashLoaderTest() override {
        ads::AGameUtils::Cipher_Passwords = savedPhrase;
        engine::Application::SetAssetPath(savedAssets);
        engine::PlayerPrefs::Use(nullptr);
        engine::Services::Reset();
        engine::Settings::Clear();
        QuorvantAds::Reset();
        ads::AdIDs::Reset();
        Quorviclocal::ResetStatics();
        ads::UtilsVekSdk::isDebugOn = false;
    }

    // The packaged document, its account address moved to `base`.
    void Packaged(const std::string& base) {
        // The address is replaced before encryption, since it could not be found in the encrypted
        // text.
        WriteFile(assets + "/StreamingAssets/brwUserDetails.xml",
                  ads::StringCipher::Encrypt(Sample("UserDetails.xml", base), kPhrase));
    }
    void Words(const std::string& text) {
        WriteFile(assets + "/StreamingAssets/LoadText.txt",
                  ads::StringCipher::Encrypt(text, kPhrase));
    }
    // Returns a server document in the encrypted form in which it is served, with its own links
    // moved to the test's server.
    std::string Envelope(const std::string& name, const std::string& base) {
        return ads::StringCipher::Encrypt(Sample("server/" + name, base), kPhrase);
    }

    Quorviclocal* Open() {
        // EXPECT is used because ASSERT needs a function that returns void. No frame is stepped
        // here, so the caller decides how far the sequence runs before it looks or interferes.
        EXPECT_NE(world.LoadScene("Splash", engine::LoadSceneMode::Single), nullptr);
        return Obj("/Loader")->GetComponent<Quorviclocal>();
    }
    std::string Scene() const {
        engine::Scene* s = engine::SceneManager::GetActiveScene();
        return s ? s->name() : "";
    }
    // Frames until `done`, waiting on the sockets between them; false when it never held.
    bool Until(const std::function<bool()>& done, int maxFrames = 600) {
        return StepUntil(world, delta, done, maxFrames);
    }
    float Barspeed() { return Obj("/Bar")->GetComponent<engine::Animator>()->GetFloat("Barspeed"); }
    bool Shown(const char* path) { return Obj(path)->activeSelf(); }
    int LogCount(const std::string& line) {
        int n = 0;
        // Compares whole lines, so counting "L" does not pick up longer lines that contain the
        // letter.
        for (const std::string& t : LogTexts()) n += t == line;
        return n;
    }
    int CachedIcons() {
        int n = 0;
        // Looks at the top level of the temporary folder alone, so brwDisclaimer.png under assets
        // and the server's own icons under site are not counted.
        for (const auto& e : fs::directory_iterator(tempDir)) n += e.path().extension() == ".png";
        return n;
    }

    static constexpr const char* kPhrase = "Test-phrase-0001";
    engine::PrefStore prefs = engine::PrefStore::InMemory();
    std::shared_ptr<engine::RecordingAnalytics> analytics =
        std::make_shared<engine::RecordingAnalytics>();
    std::string savedAssets, savedPhrase;
    // Built from the base class's tempDir, so it is ready before the constructor body writes the
    // first file.
    const std::string assets = tempDir + "/assets";
};

// The whole stage table against the real promotion server on the sample content.
TEST_F(SplashLoaderTest, StagesAgainstThePromotionServerEndAtTheMainMenuAfterTheSplashClock) {
    // The icons are copied to a writable site folder because the two documents have to be
    // generated beside them.
    const std::string root = tempDir + "/site";
    fs::create_directories(root);
    fs::copy(std::string(BRAWLER_ASSET_DIR) + "/server/icons", root + "/icons");
    testing_support::PromoServer server(root);
    ASSERT_GT(server.port, 0) << server.banner;
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port);
    // The server has to be running before the documents are written, because they carry its port
    // in their addresses.
    WriteFile(root + "/account.xml", Envelope("account.xml", base));
    WriteFile(root + "/global.xml", Envelope("global.xml", base));
    Packaged(base);
    // A file the server is known to have makes the connectivity check succeed.
    engine::Settings::Set("connectivityCheckUrl", base + "/account.xml");

    Quorviclocal* loader = Open();
    Frames(1);
    // start, then at once the account stage: the packaged document is read in the first frame.
    EXPECT_EQ(ads::xmltype, ads::XML::AGlobal);
    EXPECT_NEAR(Barspeed(), 0.2f, 1e-6);
    EXPECT_TRUE(Until([] { return ads::xmltype == ads::XML::Global; })) << "account stage";
    // In these tests "G" is the line of a loaded global document and "L" that of a failed document
    // request, so a full run logs the first and not the second.
    EXPECT_TRUE(Until([&] { return testing_support::LogHasLine("G"); })) << "global stage";
    EXPECT_EQ(QuorvantAds::isadIDS_loadcounter, 2);
    EXPECT_FALSE(testing_support::LogHasLine("L"));
    EXPECT_FALSE(Quorviclocal::onetimecall);
    // The icon index ends at ten, one past the last icon, and the cache holds as many files.
    EXPECT_TRUE(Until([&] { return loader->iterateicon == 10; })) << "icons";
    EXPECT_EQ(CachedIcons(), 10);
    EXPECT_TRUE(Shown("/Picture"));
    EXPECT_TRUE(Shown("/Gif"));
    EXPECT_NE(engine::GameObject::Find("ManagerProbe(Clone)"), nullptr);
    EXPECT_TRUE(loader->NetConnected);
    // The event is counted rather than just found, and counted again after the hand-over, to catch
    // a sequence that starts twice.
    EXPECT_EQ(
        std::count(analytics->flurryEvents.begin(), analytics->flurryEvents.end(), "Consent Check"),
        1);
    // The start-up promotion: no native promo dialog or full-screen promo in this build, and the
    // global document disables StartApp, so the native ad view takes the disclaimer's place.
    EXPECT_TRUE(QuorvantAds::AD_DisableStartApp);
    EXPECT_TRUE(LogHas("fbnative ============================="));
    EXPECT_TRUE(Shown("/NativeMedium"));
    EXPECT_FALSE(Shown("/Disclaimer"));
    EXPECT_TRUE(ads::NativeAdTest::native_Start);

    // hand-over: nothing moves before 25 s of scaled time, then the bar runs and 1 s later the
    // main menu.
    Seconds(24.f - loader->time);
    EXPECT_EQ(Scene(), "Splash");
    Seconds(1.1f);
    EXPECT_TRUE(testing_support::LogHasLine("nextscene"));
    EXPECT_NEAR(Barspeed(), 30.f, 1e-6);
    Seconds(1.05f);
    EXPECT_EQ(Scene(), "MainMenu_LS3");
    EXPECT_EQ(LogCount("loadnextscene"), 1);
    EXPECT_EQ(LogCount("Consent Check"), 0);  // an analytics event, not a log line
    EXPECT_EQ(
        std::count(analytics->flurryEvents.begin(), analytics->flurryEvents.end(), "Consent Check"),
        1);  // the hand-over started nothing again

    // A later visit reads no document.
    const size_t lines = LogTexts().size();
    // The statics are left as the first visit set them; that is what makes this a later visit,
    // with the stage still at Global.
    Open();
    Frames(3);
    EXPECT_EQ(ads::xmltype, ads::XML::Global);
    for (size_t i = lines; i < LogTexts().size(); ++i)
        EXPECT_EQ(LogTexts()[i].find("VEK SDK::"), std::string::npos) << LogTexts()[i];
}

// A port that takes connections and never answers: a request to it stays under way.
class SilentPort {
  public:
    SilentPort() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) == 0 && listen(fd_, 8) == 0 &&
            getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            port = ntohs(addr.sin_port);
    }
    ~SilentPort() { close(fd_); }
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;
    int port = 0;

  private:
    int fd_ = -1;
};

// The stage table moves by the requests' results alone: with both requests held, nothing moves
// however many frames pass; each result handed to the loader moves it one stage.
TEST_F(SplashLoaderTest, TheStagesMoveOnlyWhenARequestsResultArrives) {
    SilentPort silent;
    ASSERT_GT(silent.port, 0);
    const std::string base = "http://127.0.0.1:" + std::to_string(silent.port);
    Packaged(base);
    engine::Settings::Set("connectivityCheckUrl", base + "/generate_204");
    for (const bool accountArrives : {true, false}) {
        SCOPED_TRACE(accountArrives ? "account read" : "account failed");
        QuorvantAds::Reset();
        ads::AdIDs::Reset();
        Quorviclocal::ResetStatics();
        engine::Log::Clear();
        Quorviclocal* loader = Open();
        Frames(30);
        EXPECT_EQ(ads::xmltype, ads::XML::AGlobal);  // the account request is under way
        EXPECT_TRUE(LogHas("VEK SDK::" + QuorvantAds::VEK_SDK_Version));
        EXPECT_FALSE(testing_support::LogHasLine("L"));
        EXPECT_EQ(engine::GameObject::Find("ManagerProbe(Clone)"), nullptr);

        if (!accountArrives) {
            loader->NetworkCallFailure("refused");
            EXPECT_EQ(LogCount("L"), 1);  // the short cut, at once
            EXPECT_NEAR(Barspeed(), 10.f, 1e-6);
            EXPECT_NE(engine::GameObject::Find("ManagerProbe(Clone)"), nullptr);
            Seconds(3.1f);
            EXPECT_EQ(Scene(), "MainMenu_LS3");
            continue;
        }
        loader->NetworkCallSuccess(Envelope("account.xml", base));
        EXPECT_EQ(ads::xmltype, ads::XML::Global);  // the global request is under way
        Frames(30);
        EXPECT_FALSE(testing_support::LogHasLine("G"));
        EXPECT_FALSE(testing_support::LogHasLine("L"));
        EXPECT_EQ(engine::GameObject::Find("ManagerProbe(Clone)"), nullptr);

        loader->NetworkCallSuccess(Envelope("global.xml", base));
        EXPECT_EQ(LogCount("G"), 1);
        EXPECT_FALSE(Quorviclocal::onetimecall);
        EXPECT_NE(engine::GameObject::Find("ManagerProbe(Clone)"), nullptr);
        // A late result changes no stage.
        loader->NetworkCallFailure("late");
        Frames(2);
        EXPECT_EQ(LogCount("G"), 1);
        EXPECT_FALSE(testing_support::LogHasLine("L"));
    }
}

// No network at all: the configuration finds no connection, the short cut hands over after 3 s.
TEST_F(SplashLoaderTest, WithoutANetworkTheShortCutReachesTheMainMenuInThreeSeconds) {
    engine::Settings::Set("networkReachability", "none");
    engine::Settings::Set("connectivityCheckUrl", "file://" + tempDir + "/no-such-file");
    Packaged("http://127.0.0.1:9");
    Quorviclocal* loader = Open();
    Frames(3);
    EXPECT_TRUE(LogHas("VEK SDK::Internet not Available. Dont Expect any ads."));
    EXPECT_EQ(LogCount("L"), 1);
    EXPECT_FALSE(Shown("/HomePromo"));
    // The short cut runs the bar at 10, against 30 when the splash clock hands over, so the speed
    // tells which path was taken.
    EXPECT_NEAR(Barspeed(), 10.f, 1e-6);
    EXPECT_FALSE(loader->NetConnected);
    EXPECT_FALSE(Shown("/NativeMedium"));  // no connection: no start-up promotion
    EXPECT_NE(engine::GameObject::Find("ManagerProbe(Clone)"), nullptr);
    // The three frames above took about 0.05 s, so this stops at about 2.95 s, just short of the 3
    // s, and the next 0.2 s go past it.
    Seconds(2.9f);
    EXPECT_EQ(Scene(), "Splash");
    Seconds(0.2f);
    EXPECT_EQ(Scene(), "MainMenu_LS3");
    EXPECT_FALSE(testing_support::LogHasLine("G"));
}

// A document request that ends half-way is a failed request: an account document gives the short
// cut, a global one "L" on the splash clock with no icons fetched.
TEST_F(SplashLoaderTest, ADocumentCutOffHalfWayIsAFailedRequest) {
    for (const std::string cut : {"/account.xml", "/global.xml"}) {
        SCOPED_TRACE(cut);
        QuorvantAds::Reset();
        ads::AdIDs::Reset();
        Quorviclocal::ResetStatics();
        // Leaves the Splash scene first, so the loader of the previous pass is gone before a new
        // one opens.
        EXPECT_NE(world.LoadScene("Consent", engine::LoadSceneMode::Single), nullptr);
        testing_support::LocalHttpServer http;
        std::string account, global;
        auto serve = [&](const std::string& path, const std::string* body) {
            // The path and the body pointer are captured by value because they are parameters of
            // serve. The pointer leads to a string that is filled only after Start(), when the
            // port is known, and read when a request comes in.
            http.server.Get(path, [&, path, body](const httplib::Request&, httplib::Response& res) {
                if (path != cut) return res.set_content(*body, "text/plain");
                const size_t size = body->size();
                // Announces the full size but delivers half. For 2000 bytes the first call writes
                // 1000 and returns true; the second comes with offset 1000 and returns false,
                // which breaks off the response short of its stated length.
                res.set_content_provider(
                    size, "text/plain",
                    [body, size](size_t offset, size_t, httplib::DataSink& sink) {
                        if (offset >= size / 2) return false;  // cut off
                        sink.write(body->data(), size / 2);
                        return true;
                    });
            });
        };
        serve("/account.xml", &account);
        serve("/global.xml", &global);
        http.server.Get("/icons/.*", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("png", "image/png");
        });
        http.Start();
        const std::string base = "http://127.0.0.1:" + std::to_string(http.port());
        account = Envelope("account.xml", base);
        global = Envelope("global.xml", base);
        Packaged(base);

        Open();
        ASSERT_TRUE(Until([&] { return testing_support::LogHasLine("L"); }));
        // A few more frames give a wrongly continued sequence the chance to log "G" or fetch an
        // icon.
        Frames(5);
        EXPECT_FALSE(testing_support::LogHasLine("G"));
        EXPECT_EQ(QuorvantAds::isadIDS_loadcounter, 1);
        EXPECT_EQ(CachedIcons(), 0);
        if (cut == "/account.xml") {
            // The stage stays at AGlobal, so the global document was not reached, and 3.1 s are
            // enough for the short cut.
            EXPECT_EQ(ads::xmltype, ads::XML::AGlobal);
            EXPECT_NEAR(Barspeed(), 10.f, 1e-6);
            Seconds(3.1f);
            EXPECT_EQ(Scene(), "MainMenu_LS3");
        } else {
            EXPECT_EQ(ads::xmltype, ads::XML::Global);
            // Five seconds would have been enough for the 3 s short cut, so still being on the
            // splash shows that the longer clock applies.
            Seconds(5.f);
            EXPECT_EQ(Scene(), "Splash");  // waits for the splash clock
        }
        // Joins in before account and global go out of scope: they are declared after the server,
        // so they would be destroyed first while its handlers still refer to them.
        http.Stop();
        // Otherwise the "L" of this pass would satisfy the wait of the next one at once.
        engine::Log::Clear();
    }
}

// An empty AUR stops the sequence at AGlobal: nothing is fetched, nothing logs "L", and ads start
// when the splash clock runs out; setnextscentimer lengthens that clock.
TEST_F(SplashLoaderTest, EmptyAccountAddressWaitsForTheSplashClockWhichTheTimerLengthens) {
    // Empties the value of the AUR attribute before encryption and leaves the rest of the packaged
    // document as it is.
    WriteFile(
        assets + "/StreamingAssets/brwUserDetails.xml",
        ads::StringCipher::Encrypt(std::regex_replace(ReadFile(kSource + "UserDetails.xml"),
                                                      std::regex("AUR=\"[^\"]*\""), "AUR=\"\""),
                                   kPhrase));
    Quorviclocal* loader = Open();
    Frames(1);
    EXPECT_EQ(ads::xmltype, ads::XML::AGlobal);
    EXPECT_TRUE(QuorvantAds::AUR.empty());
    loader->setnextscentimer(5.f);
    // The timer adds to the clock instead of replacing it: 25 + 5 = 30. The 29 s below therefore
    // stay short of it, and 1.1 s more pass it.
    EXPECT_FLOAT_EQ(loader->scenetime, 30.f);
    Seconds(29.f);
    EXPECT_FALSE(LogHas("VEK SDK::"));  // no document was ever asked for
    EXPECT_FALSE(testing_support::LogHasLine("L"));
    // With neither "G" nor "L" logged the ad manager has not been created yet; the hand-over
    // creates it, as checked below.
    EXPECT_EQ(engine::GameObject::Find("ManagerProbe(Clone)"), nullptr);
    Seconds(1.1f);
    EXPECT_TRUE(testing_support::LogHasLine("nextscene"));
    EXPECT_NE(engine::GameObject::Find("ManagerProbe(Clone)"), nullptr);
    Seconds(1.05f);
    EXPECT_EQ(Scene(), "MainMenu_LS3");
}

// The splash clock counts scaled time: at time scale 0 (a start-up promotion open) it stands.
TEST_F(SplashLoaderTest, TheSplashClockStandsAtTimeScaleZero) {
    // Without the packaged document the stage stays at Local, which leaves the splash clock as the
    // one way on.
    std::filesystem::remove(assets + "/StreamingAssets/brwUserDetails.xml");
    Quorviclocal* loader = Open();
    Frames(2);
    EXPECT_TRUE(LogHas("filenotfound"));
    EXPECT_EQ(ads::xmltype, ads::XML::Local);
    engine::Time::SetTimeScale(0.f);
    Seconds(40.f);
    EXPECT_EQ(Scene(), "Splash");
    // Only the two frames before the scale change count, about 0.03 s, although 40 s were stepped,
    // well over the 25 s limit.
    EXPECT_LT(loader->time, 0.1f);
    engine::Time::SetTimeScale(1.f);
    // Covers the full 25 s and the further second before the main menu, with half a second to
    // spare.
    Seconds(26.5f);
    EXPECT_EQ(Scene(), "MainMenu_LS3");
}

TEST_F(SplashLoaderTest, LoadingWordsSplitAtLineFeedsOnlyAndChangeEveryTwoSeconds) {
    Words("Sharpening fists\r\nWarming up\r\n");
    Quorviclocal* loader = Open();
    ASSERT_TRUE(Until([&] { return !loader->loading_Words.empty(); }));
    // Carriage returns stay attached to their words, and the line feed at the end yields a last,
    // empty word.
    EXPECT_EQ(loader->loading_Words,
              (std::vector<std::string>{"Sharpening fists\r", "Warming up\r", ""}));
    auto* words = Obj("/Words")->GetComponent<engine::Text>();
    EXPECT_EQ(words->text, "");
    Seconds(1.05f);
    // The dots are appended to whichever word is chosen, even the empty one. All three results are
    // accepted, so the test does not fix which word comes first.
    const std::vector<std::string> shown = {"Sharpening fists\r...", "Warming up\r...", "..."};
    EXPECT_NE(std::find(shown.begin(), shown.end(), words->text), shown.end()) << words->text;
    EXPECT_TRUE(loader->IsInvoking("loadstrings"));
    EXPECT_TRUE(Shown("/Disclaimer"));
    EXPECT_NE(Obj("/Disclaimer")->GetComponent<engine::Image>()->sprite.find("brwDisclaimer.png"),
              std::string::npos);
}

// Pre-caching stops at the first icon that fails; icons already cached are not fetched again.
TEST_F(SplashLoaderTest, AnIconDownloadErrorStopsPreCaching) {
    testing_support::LocalHttpServer http;
    std::string account, global;
    std::vector<std::string> asked;
    // The handlers run on the server's threads, so the list of requested icons is guarded.
    std::mutex askedLock;
    http.server.Get("/account.xml", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(account, "text/plain");
    });
    http.server.Get("/global.xml", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(global, "text/plain");
    });
    http.server.Get("/icons/(.*)", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard<std::mutex> hold(askedLock);
        asked.push_back(req.matches[1]);
        if (req.matches[1] == "com.brawlerstudio.ninjarun.png")
            res.status = 404;
        else
            res.set_content("png", "image/png");
    });
    http.Start();
    const std::string base = "http://127.0.0.1:" + std::to_string(http.port());
    account = Envelope("account.xml", base);
    global = Envelope("global.xml", base);
    Packaged(base);
    // The content differs from the "png" that the server sends, so the last check can tell a kept
    // file from one fetched again.
    WriteFile(tempDir + "/com.brawlerstudio.cityrescue.png", "cached before");

    Quorviclocal* loader = Open();
    ASSERT_TRUE(Until([&] { return LogHas("Internet not connected-- couldnot find icon"); }));
    Frames(5);
    // Stopping the server also ends its threads, so the list can be read below without the lock.
    http.Stop();
    // The global document's order: kungfuhero, cityrescue (cached), streetkings, ninjarun (404).
    EXPECT_EQ(asked, (std::vector<std::string>{"com.brawlerstudio.kungfuhero.png",
                                               "com.brawlerstudio.streetkings.png",
                                               "com.brawlerstudio.ninjarun.png"}));
    // The index stays on the icon that failed: kungfuhero is 0, cityrescue 1, streetkings 2,
    // ninjarun 3. The three cached files are two downloads and the one placed beforehand.
    EXPECT_EQ(loader->iterateicon, 3);
    EXPECT_EQ(CachedIcons(), 3);
    EXPECT_FALSE(fs::exists(tempDir + "/com.brawlerstudio.ninjarun.png"));
    EXPECT_EQ(ReadFile(tempDir + "/com.brawlerstudio.cityrescue.png"), "cached before");
}

// A hostile global document naming local files as its promo icons: nothing is copied into the
// data folder, a FIFO holds nothing, and the splash still reaches the main menu.
TEST_F(SplashLoaderTest, IconAddressesOfLocalFilesCopyNothing) {
    const std::string elsewhere = tempDir + "/elsewhere";
    fs::create_directories(elsewhere);
    WriteFile(elsewhere + "/secret.png", "local bytes");
    const std::string fifo = elsewhere + "/pipe.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    testing_support::LocalHttpServer http;
    std::string account, global;
    http.server.Get("/account.xml", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(account, "text/plain");
    });
    http.server.Get("/global.xml", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(global, "text/plain");
    });
    http.Start();
    const std::string base = "http://127.0.0.1:" + std::to_string(http.port());
    account = Envelope("account.xml", base);
    std::string doc = Sample("server/global.xml", base);
    doc = std::regex_replace(
        doc, std::regex(base + "/icons/com\\.brawlerstudio\\.kungfuhero\\.png"), "file://" + fifo);
    doc =
        std::regex_replace(doc, std::regex(base + "/icons/com\\.brawlerstudio\\.cityrescue\\.png"),
                           "file://" + elsewhere + "/secret.png");
    global = ads::StringCipher::Encrypt(doc, kPhrase);
    Packaged(base);

    Open();
    ASSERT_TRUE(Until([&] { return LogHas("Internet not connected-- couldnot find icon"); }));
    EXPECT_EQ(CachedIcons(), 0);
    EXPECT_TRUE(Until([&] { return Scene() == "MainMenu_LS3"; }, 60 * 30));
}

// The one start-up promotion, with a connection: the native promo dialog when its flag is set
// and the dialog is there; else the full-screen promo when its flag is set and its picture is
// cached; else the StartApp splash (then, without a full-screen promo, the native ad view), or
// the native ad view at once when StartApp is disabled.
TEST_F(SplashLoaderTest, TheStartUpPromotionIsTheFirstOfFourThatCanOpen) {
    const struct {
        const char* name;
        bool nativeFlag, dialogThere, fullFlag, fullCached, disableStartApp;
        const char* line;
        const char* shown;  // what stands open a second later
        float timeScale;
    } cases[] = {
        {"native dialog", true, true, true, true, false, " native true", "/Popup", 0.f},
        {"dialog missing", true, false, false, false, true,
         "fbnative =============================", "/NativeMedium", 1.f},
        {"full-screen promo", false, false, true, true, false,
         "FULL HOME ADD =============================", "", 0.f},
        {"picture not cached", false, false, true, false, false,
         "startApp =============================", "/NativeMedium", 1.f},
        {"StartApp disabled", false, false, false, false, true,
         "fbnative =============================", "/NativeMedium", 1.f},
    };
    testing_support::LocalHttpServer check;
    check.server.Get("/generate_204",
                     [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    check.Start();
    engine::Settings::Set("connectivityCheckUrl", check.Url("/generate_204"));
    // The check's answer lands with the account request's failure, as a file once did.
    world.Extension<engine::WebRequests>()->SetSettleEachFrame(true);
    Packaged("http://127.0.0.1:9");  // refused: the short cut, 3 s before the hand-over
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        QuorvantAds::Reset();
        ads::AdIDs::Reset();
        Quorviclocal::ResetStatics();
        ads::FullInster_ImageController::isLoadingScene = false;
        engine::Log::Clear();
        int dialogs = 0;
        const engine::Subscription hooks[] = {
            ads::StartupPromotions::nativePromoDialogAvailable.Add(
                [&](bool& available) { available = k.dialogThere; }),
            ads::StartupPromotions::openNativePromoDialog.Add([&] { ++dialogs; }),
            ads::HousePromos::firstFullImageCached.Add(
                [&](bool& cached) { cached = k.fullCached; })};
        Quorviclocal* loader = Open();
        Frames(1);
        QuorvantAds::AD_NativePopupFlag = k.nativeFlag;
        QuorvantAds::AD_FullScreenHomeFlag = k.fullFlag;
        QuorvantAds::AD_DisableStartApp = k.disableStartApp;
        ASSERT_TRUE(Until([] { return testing_support::LogHasLine("L"); }));
        EXPECT_TRUE(loader->NetConnected);
        EXPECT_TRUE(testing_support::LogHasLine(k.line));
        Seconds(1.1f);
        EXPECT_FLOAT_EQ(engine::Time::timeScale(), k.timeScale);
        if (*k.shown) {
            EXPECT_TRUE(Shown(k.shown)) << k.shown;
        }
        EXPECT_EQ(dialogs, std::string(k.name) == "native dialog" ? 1 : 0);
        if (std::string(k.name) == "full-screen promo") {
            EXPECT_NE(engine::SceneManager::GetSceneByName("FullScreenPromo"), nullptr);
            EXPECT_TRUE(ads::FullInster_ImageController::isLoadingScene);
            EXPECT_FALSE(Quorviclocal::admanagercreated);
        }
        if (std::string(k.name) == "picture not cached") {
            EXPECT_TRUE(Quorviclocal::StartAppCalled);
            EXPECT_EQ(prefs.GetString("StartAppID", "unset"), ads::AdIDs::StartAppID.value_or(""));
        }
        // A promotion open at time scale 0 holds the splash; otherwise it hands over.
        Seconds(3.f);
        EXPECT_EQ(Scene(), k.timeScale == 0.f ? "Splash" : "MainMenu_LS3");
        engine::Time::SetTimeScale(1.f);
    }
}

}  // namespace
