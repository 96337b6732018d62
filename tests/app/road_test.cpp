// The first screens of a run, played by the game itself: consent, the splash reading the
// packaged document and both server documents from tools/promo-server, the main menu, with the
// decision log of the ad moment that follows.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/process.h"
#include "support/promo_server.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::ProcessResult;
using testing_support::ReadFile;
using testing_support::WriteFile;

const std::string kAssets = BRAWLER_ASSET_DIR;

// Consent answered with the buttons, then the splash until the main menu, whose Play shows the
// menu's banner. `menuBy` is how long the splash may take, `notBefore` how long it must.
std::string RoadScript(float notBefore, float menuBy) {
    std::ostringstream s;
    s << "load Consent\n"
         "frames 10\n"
         "expect-active /Canvas/ConsentPanel true\n"
         "press /Canvas/ConsentPanel/TickBox\n"
         "press /Canvas/ConfirmPanel/OkButton\n"
         "expect-pref ConsentAd 1\n"
         "expect-log \"Scene loaded: Splash\"\n"
      << "wait " << notBefore << "\n"
      << "expect-no-log \"Scene loaded: MainMenu_LS3\"\n"
      << "wait " << menuBy - notBefore << "\n"
      << "expect-log \"Scene loaded: MainMenu_LS3\"\n"
         "frames 2\n"
         "press /Canvas/PlayButton\n"
         "frames 2\n"
         "print-log\n";
    return s.str();
}

class RoadTest : public ::testing::Test {
  protected:
    RoadTest() {
        fs::create_directories(site);
        server = std::make_unique<testing_support::PromoServer>(site);
        base = "http://127.0.0.1:" + std::to_string(server->port);
        // The build's asset folder but for the settings and the packaged document, whose
        // addresses name this test's server.
        fs::create_directories(assets + "/StreamingAssets");
        for (const auto& e : fs::directory_iterator(kAssets)) {
            const std::string name = e.path().filename();
            if (name != "settings.json" && name != "StreamingAssets")
                fs::create_symlink(e.path(), assets + "/" + name);
        }
        for (const auto& e : fs::directory_iterator(kAssets + "/StreamingAssets"))
            if (e.path().filename() != "brwUserDetails.xml")
                fs::create_symlink(e.path(),
                                   assets + "/StreamingAssets/" + e.path().filename().string());
        json settings = json::parse(ReadFile(kAssets + "/settings.json"));
        settings["networkReachability"] = "lan";
        settings["connectivityCheckUrl"] = base + "/account.xml";
        WriteFile(assets + "/settings.json", settings.dump(2));
        Encipher("UserDetails.xml", assets + "/StreamingAssets/brwUserDetails.xml");
        fs::copy(kAssets + "/server/icons", site + "/icons");
        Encipher("server/account.xml", site + "/account.xml");
        Encipher("server/global.xml", site + "/global.xml");
    }

    // A plain source document with its addresses moved to this test's server, enciphered with
    // the phrase the game opens its documents with.
    void Encipher(const std::string& source, const std::string& to) {
        const std::string plain = temp.Write(
            "plain.xml", std::regex_replace(ReadFile(kAssets + "/source/" + source),
                                            std::regex("http://127\\.0\\.0\\.1:8765"), base));
        const ProcessResult r =
            testing_support::RunProgram(VEKDOC_BIN, "encrypt -o " + to + " " + plain, temp.path());
        ASSERT_EQ(r.code, 0) << r.err;
    }

    ProcessResult Run(const std::string& name, const std::string& script,
                      const std::string& adLog) {
        const std::string file = temp.Write(name + ".script", script);
        return testing_support::RunProgram(BRAWLER_BIN,
                                           "--headless --seed 7 --assets " + assets +
                                               " --data-dir " + dir + "/" + name + " --ad-log " +
                                               adLog + " --script " + file,
                                           temp.path());
    }

    // The decision log's entries without their clock fields.
    static std::vector<json> Decisions(const std::string& file) {
        std::vector<json> out;
        std::istringstream in(ReadFile(file));
        for (std::string line; std::getline(in, line);) {
            json entry = json::parse(line, nullptr, false);
            EXPECT_TRUE(entry.is_object()) << line;
            entry.erase("time");
            entry.erase("frame");
            out.push_back(entry);
        }
        return out;
    }

    testing_support::TempDir temp;
    const std::string dir = temp.path();
    const std::string assets = dir + "/assets";
    const std::string site = dir + "/site";
    std::unique_ptr<testing_support::PromoServer> server;
    std::string base;
};

TEST_F(RoadTest, ConsentSplashWithBothServerDocumentsThenTheMainMenuAndItsLoggedBanner) {
    ASSERT_GT(server->port, 0) << server->banner;
    const ProcessResult r = Run("online", RoadScript(24.f, 27.f), dir + "/online.jsonl");
    ASSERT_EQ(r.code, 0) << r.err;
    // The stages in order: packaged document, account, global ("G"), advertising, hand-over.
    size_t at = 0;
    for (const char* line :
         {"Scene loaded: Consent", "Scene loaded: Splash", "Acount type complete",
          "Globalxml type complete", "\nG\n", "Consent Check", "nextscene",
          "Scene loaded: MainMenu_LS3", "ADShowNative"}) {
        at = r.out.find(line, at);
        ASSERT_NE(at, std::string::npos) << "missing, or out of order: " << line << "\n" << r.out;
    }
    EXPECT_EQ(r.out.find("\nL\n"), std::string::npos);
    EXPECT_NE(r.out.find("NET (((((((((((((((((((((((((    = True"), std::string::npos);
    EXPECT_EQ(r.out.find("filenotfound"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Error"), std::string::npos) << r.out;
    for (const auto& e : fs::directory_iterator(site + "/icons"))
        EXPECT_TRUE(fs::exists(dir + "/online/" + e.path().filename().string())) << e.path();

    // The menu's banner: with banner round robin (the global document turns it on) it tries
    // AdMob, Audience Network, AppLovin from a fresh rotation; without it walks the banner order
    // of the documents; then the house banner. No banner has loaded that early in this sandbox.
    const ProcessResult read = testing_support::RunProgram(
        VEKDOC_BIN,
        "read --plain " + kAssets + "/source/UserDetails.xml " + kAssets +
            "/source/server/account.xml " + kAssets + "/source/server/global.xml",
        dir);
    ASSERT_EQ(read.code, 0) << read.err;
    const json state = json::parse(read.out);
    const bool roundRobin = state["QuorvantAds"]["BannerAd_RoundRobin"];
    std::vector<std::string> predicted =
        roundRobin ? std::vector<std::string>{"admob", "audience", "applovin"}
                   : state["orders"]["3"].get<std::vector<std::string>>();
    predicted.push_back("house");
    const std::vector<json> decisions = Decisions(dir + "/online.jsonl");
    ASSERT_FALSE(decisions.empty());
    EXPECT_EQ(decisions.front(),
              json({{"decision", "request"}, {"kind", "banner"}, {"roundRobin", roundRobin}}));
    std::vector<std::string> walked;
    for (const json& d : decisions)
        if (d.value("decision", "") == "banner") {
            walked.push_back(d.value("network", ""));
            EXPECT_FALSE(d.value("ready", d.value("shown", true))) << d;
        }
    EXPECT_EQ(walked, predicted);

    // The same seed on a fresh store decides the same again.
    const ProcessResult again = Run("again", RoadScript(24.f, 27.f), dir + "/again.jsonl");
    ASSERT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(ReadFile(dir + "/again.jsonl"), ReadFile(dir + "/online.jsonl"));
}

// nginx (a test dependency) on 127.0.0.1, serving `root` at `port` as the studio's web server
// does in production; stopped by its pid.
class Nginx {
  public:
    Nginx(const std::string& root, int port, const std::string& dir) {
        WriteFile(dir + "/nginx.conf",
                  "daemon off; master_process off; worker_processes 1;\n"
                  "pid " +
                      dir + "/nginx.pid; error_log " + dir +
                      "/nginx-error.log;\n"
                      "events { worker_connections 64; }\n"
                      "http { access_log off; client_body_temp_path " +
                      dir + "; proxy_temp_path " + dir + "; fastcgi_temp_path " + dir +
                      "; uwsgi_temp_path " + dir + "; scgi_temp_path " + dir +
                      ";\n"
                      "  types { application/xml xml; image/png png; image/jpeg jpg; }\n"
                      "  server { listen 127.0.0.1:" +
                      std::to_string(port) + "; root " + root + "; } }\n");
        pid_ = fork();
        if (pid_ == 0) {
            const std::string conf = dir + "/nginx.conf", log = dir + "/nginx-error.log";
            execl("/usr/sbin/nginx", "nginx", "-p", dir.c_str(), "-e", log.c_str(), "-c",
                  conf.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // Up once it takes a connection.
        for (int i = 0; i < 200 && !up; ++i) {
            const int fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<uint16_t>(port));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            up = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            close(fd);
            if (!up) usleep(20000);
        }
    }
    ~Nginx() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    bool up = false;

  private:
    pid_t pid_ = -1;
};

// The promotion content is static files: nginx serving the same folder at the same address gives
// the splash the same documents and pictures, and the ad layer decides the same.
TEST_F(RoadTest, TheSameRoadAgainstNginxDecidesTheSame) {
    ASSERT_GT(server->port, 0) << server->banner;
    const ProcessResult ours = Run("ours", RoadScript(24.f, 27.f), dir + "/ours.jsonl");
    ASSERT_EQ(ours.code, 0) << ours.err;
    server->Stop();
    ASSERT_TRUE(fs::exists("/usr/sbin/nginx")) << "nginx-light is a test dependency";
    fs::create_directories(dir + "/nginx-conf");
    Nginx nginx(site, server->port, dir + "/nginx-conf");
    ASSERT_TRUE(nginx.up) << ReadFile(dir + "/nginx-conf/nginx-error.log");
    const ProcessResult theirs = Run("nginx", RoadScript(24.f, 27.f), dir + "/nginx.jsonl");
    ASSERT_EQ(theirs.code, 0) << theirs.err;
    for (const char* line : {"Acount type complete", "Globalxml type complete", "nextscene"})
        EXPECT_NE(theirs.out.find(line), std::string::npos) << line << "\n" << theirs.out;
    EXPECT_EQ(theirs.out.find("Error"), std::string::npos) << theirs.out;
    for (const auto& e : fs::directory_iterator(site + "/icons"))
        EXPECT_TRUE(fs::exists(dir + "/nginx/" + e.path().filename().string())) << e.path();
    EXPECT_FALSE(Decisions(dir + "/ours.jsonl").empty());
    EXPECT_EQ(Decisions(dir + "/nginx.jsonl"), Decisions(dir + "/ours.jsonl"));
}

TEST_F(RoadTest, WithTheServerStoppedTheSplashHandsOverSooner) {
    server->Stop();
    const ProcessResult r = Run("offline", RoadScript(2.5f, 4.f), dir + "/offline.jsonl");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("\nL\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Acount type complete"), std::string::npos);
    EXPECT_NE(r.out.find("NET (((((((((((((((((((((((((    = False"), std::string::npos);
    EXPECT_FALSE(Decisions(dir + "/offline.jsonl").empty());  // the menu's banner still decides
}

}  // namespace
