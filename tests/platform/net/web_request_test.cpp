/*
 * Runs web requests against a local HTTP server and checks what the caller sees: text, bytes,
 * status code, or an error text with an empty body. The fixture tests register handlers, start the
 * server, begin a request and step the world, since a result is taken up by stepping and not while
 * the test merely waits. Handlers run outside the test's own flow, so the mutex, condition
 * variable and flag of the fixture let a test hold an answer back and give it later. Limits such
 * as time-out and body size come from global settings, which are cleared around each test.
 * Packaged file reads and the reachability answer are checked here too, without the server.
 */
#include "platform/net/web_request.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/core/scene.h"
#include "platform/core/settings.h"
#include "platform/net/reachability.h"
#include "support/http_server.h"
#include "support/world_fixture.h"

namespace {

using engine::WebRequest;
using testing_support::LocalHttpServer;
using testing_support::StepUntil;

// Adds nothing to its base; a coroutine needs a component to run on, and this is the one it is
// started from.
struct Holder : engine::Behaviour {};

class WebRequestTest : public testing_support::WorldTest {
  protected:
    // Settings are reached through static calls and outlive a fixture, so they are cleared before
    // a test as well as after it.
    WebRequestTest() { engine::Settings::Clear(); }
    ~WebRequestTest() override {
        // A handler may still be waiting on cv, so it is let go before the server stops; otherwise
        // it would sit there until its five seconds are over. Members are destroyed in reverse
        // order, mutex and cv before http, so the server is stopped here, while the things its
        // handlers use still exist.
        Release();
        http.Stop();
        engine::Settings::Clear();
    }

    // Steps the fixture's world on the caller's behalf, so tests read error(), text() and bytes()
    // straight from the returned request.
    std::shared_ptr<WebRequest> Fetch(const std::string& url) {
        return testing_support::Fetch(world, delta, url);
    }
    void Release() {
        {
            // The flag changes under the mutex the handlers wait with, so a handler cannot check
            // it, miss the change and then sleep through the notification. The lock is dropped
            // before notifying, so a woken handler need not wait for it again.
            std::lock_guard lock(mutex);
            released = true;
        }
        cv.notify_all();
    }

    LocalHttpServer http;
    std::mutex mutex;
    std::condition_variable cv;
    // Never set back within a test: a handler that starts waiting after Release() finds it true
    // and answers at once.
    bool released = false;
};

TEST_F(WebRequestTest, TextAndBytesArriveWholeAndARoutineResumesOnThem) {
    // The explicit length keeps what follows the embedded zero: four bytes before it, the zero,
    // two after it, seven in all. Built from the literal alone, the string would end after four.
    const std::string binary("\x89PNG\0\x01\xFF", 7);
    http.server.Get("/doc", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("envelope text", "text/plain");
    });
    http.server.Get("/img", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(binary, "image/png");
    });
    http.Start();

    auto* holder = engine::GameObject::Create("h", world.CreateScene("s"))->AddComponent<Holder>();
    std::vector<std::string> journal;
    // The lambda captures nothing and takes what it needs as parameters. Parameters are copied
    // into the coroutine's frame, while captures would live in the lambda object, which is gone at
    // the end of this statement, long before the routine resumes.
    holder->StartCoroutine([](std::string url, std::vector<std::string>* out) -> engine::Routine {
        auto r = WebRequest::Get(url);
        out->push_back("asked");
        co_await *r;
        out->push_back("got " + r->text() + " / " + r->error());
    }(http.Url("/doc"), &journal));
    // The routine has already run up to its co_await, before any step of the world.
    EXPECT_EQ(journal, std::vector<std::string>{"asked"});
    ASSERT_TRUE(StepUntil(world, delta, [&] { return journal.size() == 2; }));
    EXPECT_EQ(journal[1], "got envelope text / ");

    auto img = Fetch(http.Url("/img"));
    EXPECT_EQ(img->error(), "");
    EXPECT_EQ(img->responseCode(), 200);
    // Comparing by range counts the zero byte like any other, where a C string comparison would
    // stop at it.
    EXPECT_EQ(std::string(img->bytes().begin(), img->bytes().end()), binary);
}

TEST_F(WebRequestTest, FailuresCarryAnErrorTextAndNoBody) {
    // The cap lies between the bodies used below: the 404 page stays well under 1000 bytes, while
    // the 5000-byte answers go over it.
    engine::Settings::Set("webMaxBodyBytes", 1000);
    // Far shorter than the five seconds /stall may hold its answer, so that case ends by the
    // time-out.
    engine::Settings::Set("webTimeoutSeconds", 0.3);
    const std::string big(5000, 'x');
    http.server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("not here", "text/plain");
    });
    http.server.Get("/big", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(big, "text/plain");
    });
    // No length announced: only the write callback can stop it.
    http.server.Get("/big-chunked", [&](const httplib::Request&, httplib::Response& res) {
        // Ten pieces of 500 bytes make 5000; the cap of 1000 is passed with the third piece, when
        // 1500 bytes have been sent.
        res.set_chunked_content_provider("text/plain", [&](size_t, httplib::DataSink& sink) {
            for (int i = 0; i < 10; ++i) sink.write(big.data(), 500);
            sink.done();
            return true;
        });
    });
    http.server.Get("/stall", [&](const httplib::Request&, httplib::Response& res) {
        std::unique_lock lock(mutex);
        // The wait is bounded, so a test that ends early without a release cannot hang the server
        // for good.
        cv.wait_for(lock, std::chrono::seconds(5), [&] { return released; });
        res.set_content("late", "text/plain");
    });
    http.server.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("file:///etc/hostname");
    });
    http.Start();

    LocalHttpServer closed;  // bound and stopped: nothing listens on its port any more
    closed.Start();
    // The address is taken while the server is up and used only after it has stopped.
    const std::string refused = closed.Url("/doc");
    closed.Stop();

    // Expected texts are fragments searched for in the error. Some lack their first letter, so
    // that "Protocol" and "protocol", or "Connect" and "connect", both match.
    const std::pair<std::string, std::string> cases[] = {
        {http.Url("/missing"), "HTTP error 404"},
        {http.Url("/big"), "larger than 1000 bytes"},
        {http.Url("/big-chunked"), "larger than 1000 bytes"},
        {http.Url("/stall"), "timed out"},
        {http.Url("/to-file"), "rotocol"},
        {refused, "onnect"},
        {"ftp://127.0.0.1/doc", "rotocol"},
        {"", "URL"},
        {"file://" + tempDir + "/absent.txt", "file"},
    };
    for (const auto& [url, expected] : cases) {
        auto r = Fetch(url);
        EXPECT_NE(r->error().find(expected), std::string::npos) << url << ": " << r->error();
        // The body is empty even where bytes did arrive, as with the 404 page and the oversized
        // answers.
        EXPECT_EQ(r->text(), "") << url;
    }
}

// A suspended app is not polled while curl's clock runs on: the transfer asks again on return
// instead of failing its first poll with a time-out.
TEST_F(WebRequestTest, ATransferAcrossAPauseStartsAgainInsteadOfTimingOut) {
    engine::Settings::Set("webTimeoutSeconds", 1.0);
    // Atomic because the server's handler counts up while the test reads it between steps.
    std::atomic<int> asked = 0;
    http.server.Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
        // Only the first request is held back; the repeated one gets its answer immediately, so
        // the test does not depend on a second wait.
        if (++asked == 1) {
            std::unique_lock lock(mutex);
            cv.wait_for(lock, std::chrono::seconds(5), [&] { return released; });
        }
        res.set_content("late", "text/plain");
    });
    http.Start();

    auto r = WebRequest::Get(http.Url("/slow"));
    // The pause must fall into a running transfer, so the world is stepped until the server has
    // really received the request.
    ASSERT_TRUE(StepUntil(world, delta, [&] { return asked == 1; }));
    ASSERT_FALSE(r->isDone()) << r->error();
    world.SendApplicationPause(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));  // curl counts wall time
    // Steps taken during the pause must not end the request, although its one-second limit has
    // passed by 200 ms.
    for (int i = 0; i < 3; ++i) world.Step(delta);
    EXPECT_FALSE(r->isDone());
    Release();
    world.SendApplicationPause(false);
    ASSERT_TRUE(StepUntil(world, delta, [&] { return r->isDone(); }));
    EXPECT_EQ(r->error(), "");
    EXPECT_EQ(r->text(), "late");
    // One request before the pause and one after it: the answer came from a new transfer, not from
    // the old one carried on.
    EXPECT_EQ(asked, 2);
}

TEST_F(WebRequestTest, RedirectsBetweenWebAddresses) {
    http.server.Get("/moved", [](const httplib::Request&, httplib::Response& res) {
        // The target is a path without a host, so following it also needs the address of the first
        // request.
        res.set_redirect("/doc");
    });
    http.server.Get("/doc", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("here", "text/plain");
    });
    http.Start();

    auto moved = Fetch(http.Url("/moved"));
    EXPECT_EQ(moved->error(), "");
    EXPECT_EQ(moved->text(), "here");
}

// Addresses from documents are web addresses; files are read only as packaged files, and only
// regular files inside the packaged folder, without waiting on a FIFO or a device.
TEST_F(WebRequestTest, FilesAreReadOnlyAsRegularFilesOfThePackagedFolder) {
    // The asset path is shared by the whole process; it is kept here and put back at the end of
    // the test.
    const std::string saved = engine::Application::assetPath();
    // The space in the folder name makes the two ways of writing an address differ: "my%20assets"
    // in a file URL, "my assets" in a plain path. Both must lead to the same file.
    engine::Application::SetAssetPath(tempDir + "/my assets");
    const std::string folder = tempDir + "/my assets/StreamingAssets";
    std::filesystem::create_directories(folder + "/sub");
    std::ofstream(folder + "/words.txt") << "one\ntwo\n";
    std::ofstream(tempDir + "/outside.txt") << "secret";
    // Opening a FIFO for reading normally blocks until a writer comes, so a careless read would
    // hang here. The result is checked so that the case below cannot pass merely because the pipe
    // was not made.
    ASSERT_EQ(mkfifo((folder + "/pipe.txt").c_str(), 0600), 0);
    // Lies inside the folder by name but leads to a device that never ends, so the check has to
    // look at what the link points to.
    std::filesystem::create_symlink("/dev/zero", folder + "/zero.txt");

    // A web request never reads a file, whatever the address.
    const auto web = Fetch("file://" + tempDir + "/outside.txt");
    EXPECT_NE(web->error().find("rotocol"), std::string::npos) << web->error();
    EXPECT_EQ(web->text(), "");

    const std::string escaped = "file://" + tempDir + "/my%20assets/StreamingAssets";
    // An empty second text means the read must succeed. "/sub/.." leads back into the folder and
    // is allowed, while "/../.." climbs from StreamingAssets to tempDir, where outside.txt does
    // exist: it is refused for its place and not for being absent.
    const std::pair<std::string, std::string> cases[] = {
        {escaped + "/words.txt", ""},
        {folder + "/words.txt", ""},
        {escaped + "/sub/../words.txt", ""},
        {escaped + "/../../outside.txt", "not a file of the packaged folder"},
        {"file://" + tempDir + "/outside.txt", "not a file of the packaged folder"},
        {"http://127.0.0.1/words.txt", "not a file of the packaged folder"},
        {escaped + "/pipe.txt", "not a regular file"},
        {escaped + "/zero.txt", "not a regular file"},
        {escaped + "/sub", "a folder"},
        {escaped + "/absent.txt", "No such file"},
    };
    for (const auto& [address, expected] : cases) {
        SCOPED_TRACE(address);
        auto r = WebRequest::GetPackaged(address);
        // Even a local file is not finished inside the call, so callers can treat it like a
        // download.
        EXPECT_FALSE(r->isDone()) << "done in the next poll, as a transfer";
        ASSERT_TRUE(StepUntil(
            world, delta, [&] { return r->isDone(); }, 2));
        if (expected.empty()) {
            EXPECT_EQ(r->error(), "");
            EXPECT_EQ(r->text(), "one\ntwo\n");
        } else {
            EXPECT_NE(r->error().find(expected), std::string::npos) << r->error();
            EXPECT_EQ(r->text(), "");
        }
    }
    engine::Application::SetAssetPath(saved);
}

TEST_F(WebRequestTest, OutOfRangeLimitsFallBackToTheirDefaults) {
    // A zero cap would refuse every body; -1 redirects would mean no limit to curl.
    engine::Settings::Set("webMaxBodyBytes", 0);
    engine::Settings::Set("webMaxRedirects", -1);
    engine::Settings::Set("webTimeoutSeconds", -3);
    http.server.Get("/doc", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("here", "text/plain");
    });
    // Redirects to itself for ever, so only a limit on redirects can end the request with this
    // error.
    http.server.Get("/loop", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("/loop");
    });
    http.Start();
    EXPECT_EQ(Fetch(http.Url("/doc"))->text(), "here");
    auto loop = Fetch(http.Url("/loop"));
    // The 5 in curl's message shows which default took the place of -1.
    EXPECT_NE(loop->error().find("(5) redirects"), std::string::npos) << loop->error();
    EXPECT_TRUE(LogHas("Setting \"webMaxRedirects\" is out of range; using the default"));
}

TEST_F(WebRequestTest, AbortAndTheWorldsEndFinishARequest) {
    http.server.Get("/stall", [&](const httplib::Request&, httplib::Response& res) {
        std::unique_lock lock(mutex);
        cv.wait_for(lock, std::chrono::seconds(5), [&] { return released; });
        res.set_content("late", "text/plain");
    });
    http.Start();
    auto aborted = WebRequest::Get(http.Url("/stall"));
    // Lets the transfer get under way, so that Abort() ends a running request.
    Frames(2);
    aborted->Abort();
    // Done without a further step of the world.
    EXPECT_TRUE(aborted->isDone());
    EXPECT_EQ(aborted->error(), "aborted");

    // Declared outside the block, so the request object outlives the world it was made in and its
    // result can still be read.
    std::shared_ptr<WebRequest> orphan;
    {
        engine::World other;
        orphan = WebRequest::Get(http.Url("/stall"));
        other.Step(delta);
    }
    EXPECT_TRUE(orphan->isDone());
    EXPECT_EQ(orphan->error(), "aborted");
    Release();
}

// Uses no fixture, so it clears the settings itself at both ends.
TEST(Reachability, TheSettingFixesTheAnswerAndAutoAsksTheSystem) {
    using engine::NetworkReachability;
    engine::Settings::Clear();
    const std::pair<const char*, NetworkReachability> cases[] = {
        {"none", NetworkReachability::NotReachable},
        {"carrier", NetworkReachability::ReachableViaCarrierDataNetwork},
        {"lan", NetworkReachability::ReachableViaLocalAreaNetwork},
    };
    for (const auto& [mode, expected] : cases) {
        engine::Settings::Set("networkReachability", mode);
        EXPECT_EQ(engine::Reachability::Current(), expected) << mode;
    }
    // An unknown word is treated like "auto". The machine running the test may or may not have a
    // network, so the answer is compared with the interface check and not with a fixed value.
    for (const char* mode : {"auto", "bogus"}) {
        engine::Settings::Set("networkReachability", mode);
        EXPECT_EQ(engine::Reachability::Current() == NetworkReachability::NotReachable,
                  !engine::Reachability::NonLoopbackInterfaceUp())
            << mode;
    }
    engine::Settings::Clear();
}

// Runs on a fixed frame delta wait for their transfers, so a slow answer still lands in the
// frame after the request, and the waiting ends with the transfer's own failure.
TEST_F(WebRequestTest, SettlingEachFrameDeliversEveryResultInTheNextFrame) {
    http.server.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        res.set_content("late", "text/plain");
    });
    http.Start();
    world.Extension<engine::WebRequests>()->SetSettleEachFrame(true);
    // Above the 150 ms the slow handler takes, so that answer still arrives, while a connection
    // that got no reply would end the wait after a second.
    engine::Settings::Set("webTimeoutSeconds", 1);
    auto slow = WebRequest::Get(http.Url("/slow"));
    auto refused = WebRequest::Get("http://127.0.0.1:9/nothing");
    // A single frame has to finish both, the slow success and the failure; without settling, the
    // slow answer could not be counted on here.
    Frames(1);
    EXPECT_TRUE(slow->isDone());
    EXPECT_EQ(slow->text(), "late");
    EXPECT_TRUE(refused->isDone());
    EXPECT_FALSE(refused->error().empty());
}

}  // namespace
