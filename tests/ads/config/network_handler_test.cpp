/*
 * Runs ad configuration requests end to end against a local HTTP server and checks what the
 * delegate hears. A test puts an address into `QuorvantAds::AUR`, passes a `NetworkHandler` to
 * `setConfig`, and steps world frames until `Receiver` has recorded a result. Configuration, ids,
 * settings and the document type are global state, so the fixture clears most of it both before
 * and after a test. The closing test covers the installed-app question through its hook and needs
 * neither server nor world.
 */
#include "ads/config/network_handler.h"

#include <gtest/gtest.h>

#include "ads/config/quorvant_ads.h"
#include "ads/config/utils_vek_sdk.h"
#include "platform/core/settings.h"
#include "support/http_server.h"
#include "support/world_fixture.h"

namespace {

using ads::NetworkHandler;
using ads::QuorvantAds;
using testing_support::StepUntil;

// Keeps each result as one prefixed string, so a single vector comparison checks the kind of
// result, its text and the number of calls together.
struct Receiver : ads::VEKNetworkHandlerDelegate {
    std::vector<std::string> calls;
    void NetworkCallFailure(const std::string& errorMsg) override {
        calls.push_back("failure: " + errorMsg);
    }
    void NetworkCallSuccess(const std::string& data) override {
        calls.push_back("success: " + data);
    }
};

// Global state is cleared on both sides: before, so that earlier tests cannot leak in, and after,
// so that the next suite starts clean.
class NetworkHandlerTest : public testing_support::WorldTest {
  protected:
    NetworkHandlerTest() {
        engine::Settings::Clear();
        // Tests start out with a connection; the one about lost reachability overrides this with
        // "none".
        engine::Settings::Set("networkReachability", "lan");
        QuorvantAds::Reset();
        ads::AdIDs::Reset();
        ads::UtilsVekSdk::isDebugOn = false;
        // The lambda captures `this`, so the destructor resets the subscription before the fixture
        // goes away.
        panelHook = ads::ConfigHooks::homePromoPanelUnneeded.Add([this] { ++panelHidden; });
        http.server.Get("/account", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("QUJD+envelope==", "text/plain");
        });
        // Answers with status 200 and a well-formed page, yet the handler is expected to report a
        // failure because of the "site-info" text in the body.
        http.server.Get("/placeholder", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html><div class=\"site-info\">parked</div></html>", "text/html");
        });
        // 4096 bytes, well over the limit of 1024 that the first test sets through
        // `webMaxBodyBytes`.
        http.server.Get("/huge", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(4096, 'A'), "text/plain");
        });
        http.Start();
        // Not owned by the fixture: the component sits on a scene object, so it outlives the
        // handlers, which are locals of the test bodies.
        receiver = engine::GameObject::Create("Loader", world.CreateScene("Splash"))
                       ->AddComponent<Receiver>();
    }
    ~NetworkHandlerTest() override {
        http.Stop();
        panelHook.Reset();
        ads::UtilsVekSdk::isDebugOn = false;
        QuorvantAds::Reset();
        ads::AdIDs::Reset();
        engine::Settings::Clear();
    }

    // The loader's call for the account document, then frames until a result arrives.
    void ConfigureAccount(NetworkHandler& handler, bool debug = false) {
        // With the type at `AGlobal` the handler takes its address from `QuorvantAds::AUR`, which
        // the caller must set beforehand.
        ads::xmltype = ads::XML::AGlobal;
        QuorvantAds::setConfig(debug, "com.studio.brawler", "Brawler", "1", &handler,
                               QuorvantAds::ScreenOrientation_Landscape);
        // The outcome of the wait is not checked here, because the test without reachability uses
        // up the whole limit of 500 and then asserts that nothing came.
        StepUntil(
            world, delta, [&] { return !receiver->calls.empty(); }, 500);
    }

    testing_support::LocalHttpServer http;
    Receiver* receiver = nullptr;
    int panelHidden = 0;
    engine::Subscription panelHook;
};

TEST_F(NetworkHandlerTest, ResultsReachTheDelegateAndTheDelegateIsClearedAfter) {
    // Starting and stopping a second server yields a well-formed address on which nothing listens
    // any more, which gives a refused connection.
    testing_support::LocalHttpServer closed;
    closed.Start();
    const std::string refused = closed.Url("/account");
    closed.Stop();
    engine::Settings::Set("webMaxBodyBytes", 1024);

    const std::pair<std::string, std::string> cases[] = {
        {http.Url("/account"), "success: QUJD+envelope=="},
        {http.Url("/placeholder"), "failure: No Ad File Found"},
        {http.Url("/missing"), "failure: HTTP error 404"},
        {http.Url("/huge"), "failure: the response is larger than 1024 bytes"},
    };
    for (const auto& [url, expected] : cases) {
        // `ConfigureAccount` stops waiting as soon as `calls` is not empty, so a result left from
        // the previous row would end the wait before this request is answered.
        receiver->calls.clear();
        QuorvantAds::AUR = url;
        NetworkHandler handler(receiver);
        ConfigureAccount(handler);
        EXPECT_EQ(receiver->calls, std::vector<std::string>{expected}) << url;
        EXPECT_EQ(handler.url, url);
        EXPECT_EQ(handler.networkDelegate, nullptr) << url;
    }

    receiver->calls.clear();
    QuorvantAds::AUR = refused;
    NetworkHandler handler(receiver);
    ConfigureAccount(handler);
    ASSERT_EQ(receiver->calls.size(), 1u);
    // The wording of a refused connection depends on the platform, so only the prefix and the
    // presence of some reason after it are checked. `rfind` with position 0 is a starts-with test.
    EXPECT_EQ(receiver->calls[0].rfind("failure: ", 0), 0u);
    EXPECT_GT(receiver->calls[0].size(), std::string("failure: ").size());

    EXPECT_EQ(*QuorvantAds::packageName, "com.studio.brawler");
    EXPECT_EQ(*ads::AdIDs::AppName, "Brawler");
    EXPECT_EQ(*ads::AdIDs::AppBundleID, "1");
    EXPECT_FALSE(QuorvantAds::HaltEverything);
    EXPECT_FALSE(LogHas("URL is: "));  // debug lines stay off with debug mode off
    EXPECT_TRUE(LogHas("VEK SDK::Version 3.4 Updated on 30/9/2015"));
}

TEST_F(NetworkHandlerTest, WithoutReachabilityNoRequestIsMadeAndTheCounterSaysFailed) {
    engine::Settings::Set("networkReachability", "none");
    QuorvantAds::AUR = http.Url("/account");
    NetworkHandler handler(receiver);
    ConfigureAccount(handler);
    EXPECT_TRUE(receiver->calls.empty());
    EXPECT_TRUE(QuorvantAds::HaltEverything);
    EXPECT_EQ(QuorvantAds::isadIDS_loadcounter, 1);
    EXPECT_EQ(panelHidden, 1);
    // The empty address and the unset package name show that `setConfig` gave up before it stored
    // the package or started the handler.
    EXPECT_EQ(handler.url, "");
    EXPECT_TRUE(LogHas("VEK SDK::Internet not Available. Dont Expect any ads."));
    EXPECT_FALSE(QuorvantAds::packageName.has_value());

    // Reachability lost between configuration and the request: logged, and no result ever.
    handler.url = http.Url("/account");
    // Calls the request step directly, with the address filled in by hand because `setConfig` did
    // not get that far. The 30 frames leave time for an unwanted result to show up.
    handler.Package("com.studio.brawler");
    Frames(30);
    EXPECT_TRUE(receiver->calls.empty());
    EXPECT_TRUE(LogHas("Internet Not Available..."));
}

TEST_F(NetworkHandlerTest, DebugModeWritesTheRequestLines) {
    QuorvantAds::AUR = http.Url("/placeholder");
    NetworkHandler failing(receiver);
    ConfigureAccount(failing, true);
    // Without this the second wait would return at once on the failure already recorded, and the
    // log might be read before the second answer is in.
    receiver->calls.clear();
    QuorvantAds::AUR = http.Url("/account");
    NetworkHandler ok(receiver);
    ConfigureAccount(ok, true);

    const auto texts = LogTexts();
    for (const std::string& line :
         {"URL is: " + http.Url("/placeholder"), "URL is: " + http.Url("/account"),
          std::string("WWW Ok!: QUJD+envelope==")})
        EXPECT_NE(std::find(texts.begin(), texts.end(), line), texts.end()) << line;
    // "URL is: " once at the request and once more for the "site-info" failure.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "URL is: " + http.Url("/placeholder")), 2);
    EXPECT_TRUE(ads::UtilsVekSdk::isDebugOn);
}

TEST_F(NetworkHandlerTest, SetUrlFollowsTheDocumentType) {
    QuorvantAds::UR = "https://promo.test/global.xml";
    QuorvantAds::AUR = "https://promo.test/account.xml";
    const std::pair<ads::XML, std::string> cases[] = {
        {ads::XML::Local, "before"},
        {ads::XML::AGlobal, "https://promo.test/account.xml"},
        {ads::XML::Global, "https://promo.test/global.xml"},
    };
    for (const auto& [type, expected] : cases) {
        NetworkHandler handler(receiver);
        handler.url = "before";
        ads::xmltype = type;
        handler.seturl();
        EXPECT_EQ(handler.url, expected) << ads::XmlName(type);
    }
    // The loop leaves the global type at `Global`; it is put back here for the tests that follow.
    ads::xmltype = ads::XML::Local;
}

TEST_F(NetworkHandlerTest, AResultAfterTheHandlerIsGoneStillReachesTheDelegate) {
    QuorvantAds::AUR = http.Url("/account");
    {
        // The scope destroys the handler right after the request starts, so delivery must not
        // depend on the handler still being alive.
        NetworkHandler handler(receiver);
        ads::xmltype = ads::XML::AGlobal;
        QuorvantAds::setConfig(false, "p", "a", "1", &handler, 1);
    }
    ASSERT_TRUE(StepUntil(
        world, delta, [&] { return !receiver->calls.empty(); }, 500));
    EXPECT_EQ(receiver->calls, std::vector<std::string>{"success: QUJD+envelope=="});
}

TEST(QuorvantAdsIsAppPresent, FalseOffAndroidAndOnEveryError) {
    engine::Subscription hook =
        ads::ConfigHooks::packageInstalled.Add([](const std::string& id, bool& installed) {
            // An exception from the hook must come out as "not installed" and not reach the
            // caller.
            if (id == "com.broken") throw std::runtime_error("NameNotFoundException");
            installed = id == "com.installed";
        });
    ads::ConfigHooks::onAndroid = false;
    EXPECT_FALSE(QuorvantAds::isapppresent("com.installed"));
    ads::ConfigHooks::onAndroid = true;
    const std::pair<const char*, bool> cases[] = {
        {"com.installed", true}, {"com.other", false}, {"com.broken", false}, {"", false}};
    for (const auto& [id, expected] : cases) EXPECT_EQ(QuorvantAds::isapppresent(id), expected);
    // With the subscription gone nobody sets `installed`, so even an id that was reported as
    // present a moment ago reads as false.
    hook.Reset();
    EXPECT_FALSE(QuorvantAds::isapppresent("com.installed"));
    // A static flag, so it is put back for later tests.
    ads::ConfigHooks::onAndroid = false;
}

}  // namespace
