#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "ads/config/agame_utils.h"
#include "ads/config/string_cipher.h"
#include "platform/core/scene.h"
#include "platform/core/settings.h"
#include "support/files.h"
#include "support/http_server.h"
#include "support/world_fixture.h"

namespace {

using testing_support::ReadFile;

// The promo server as a child process on a free port; stopped by its pid.
class PromoServer {
  public:
    explicit PromoServer(const std::string& root) {
        int out[2];
        if (pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            freopen("/dev/null", "w", stderr);
            execl(PROMO_SERVER_BIN, PROMO_SERVER_BIN, "--root", root.c_str(), "--port", "0",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        // "promo-server: serving DIR at http://127.0.0.1:PORT/"
        FILE* in = fdopen(out[0], "r");
        char line[4096] = {};
        if (in && fgets(line, sizeof line, in)) {
            banner = line;
            auto at = banner.find("http://");
            if (at != std::string::npos) base = banner.substr(at, banner.find('\n') - at);
        }
        if (in) fclose(in);
    }
    ~PromoServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    std::string banner, base;

  private:
    pid_t pid_ = -1;
};

class PromoServerTest : public testing_support::WorldTest {
  protected:
    std::shared_ptr<engine::WebRequest> Fetch(const std::string& url) {
        return testing_support::Fetch(world, delta, url);
    }
};

TEST_F(PromoServerTest, ServesTheFolderAndNothingOutsideIt) {
    std::filesystem::create_directories(tempDir + "/site/icons");
    std::ofstream(tempDir + "/site/global.xml") << "ENVELOPE";
    std::ofstream(tempDir + "/site/icons/com.studio.game.png", std::ios::binary)
        << std::string("\x89PNG\r\n\x1a\n\0\0", 10);
    std::ofstream(tempDir + "/secret.txt") << "outside";

    PromoServer server(tempDir + "/site");
    ASSERT_EQ(server.base.rfind("http://127.0.0.1:", 0), 0u) << server.banner;
    EXPECT_EQ(Fetch(server.base + "global.xml")->text(), "ENVELOPE");
    auto icon = Fetch(server.base + "icons/com.studio.game.png");
    EXPECT_EQ(icon->error(), "");
    EXPECT_EQ(icon->text(), std::string("\x89PNG\r\n\x1a\n\0\0", 10));
    for (const char* path : {"missing.xml", "../secret.txt", "%2e%2e/secret.txt", "icons"}) {
        auto r = Fetch(server.base + path);
        EXPECT_NE(r->error(), "") << path;
        EXPECT_EQ(r->text().find("outside"), std::string::npos) << path;
    }
}

// The documents the build enciphered open with the pass-phrase setting to their sources, and the
// served folder holds every promo file the documents name.
TEST_F(PromoServerTest, ShippedDocumentsOpenAndTheirPromoFilesAreServed) {
    ASSERT_TRUE(ads::AGameUtils::LoadCipherPasswords());
    const std::string assets = engine::Application::assetPath();
    ASSERT_TRUE(engine::Settings::LoadFile(assets + "/settings.json"));
    const std::string gameId = engine::Settings::GetString("GameId");
    engine::Settings::Clear();
    const std::pair<std::string, std::string> docs[] = {
        {"/source/UserDetails.xml", "/StreamingAssets/" + gameId + "UserDetails.xml"},
        {"/source/LoadText.txt", "/StreamingAssets/" + gameId + "LoadText.txt"},
        {"/source/LoadText.txt", "/StreamingAssets/LoadText.txt"},
        {"/source/server/account.xml", "/server/account.xml"},
        {"/source/server/global.xml", "/server/global.xml"},
    };
    std::string allPlain;
    for (const auto& [source, enciphered] : docs) {
        const std::string plain = ReadFile(assets + source);
        ASSERT_FALSE(plain.empty()) << source;
        const std::string opened = ads::StringCipher::Decrypt(ReadFile(assets + enciphered),
                                                              ads::AGameUtils::Cipher_Passwords);
        EXPECT_TRUE(opened == plain) << enciphered << " does not open to " << source;
        allPlain += plain;
    }

    PromoServer server(assets + "/server");
    ASSERT_NE(server.base, "") << server.banner;
    const std::string local = "http://127.0.0.1:8765/";
    size_t named = 0;
    for (size_t at = allPlain.find(local); at != std::string::npos;
         at = allPlain.find(local, at + 1)) {
        const size_t end = allPlain.find_first_of("\"*, <", at);
        const std::string path = allPlain.substr(at + local.size(), end - at - local.size());
        auto r = Fetch(server.base + path);
        EXPECT_EQ(r->error(), "") << path;
        EXPECT_FALSE(r->text().empty()) << path;
        ++named;
    }
    EXPECT_GT(named, 10u);
}

}  // namespace
