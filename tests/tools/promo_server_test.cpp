/*
 * Runs the real promo server as a child process and checks its answers, its log and how it holds
 * up under many or slow clients. Some tests fetch through the engine's web request; the others
 * write raw bytes to a socket, so that they can send broken requests. The raw helpers take the
 * server's closing of the connection as the end of an answer, and Status and Body then pick that
 * text apart. Exchange handles one blocking connection, while ExchangeAtOnce drives many from a
 * single poll loop.
 */
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ads/config/agame_utils.h"
#include "ads/config/string_cipher.h"
#include "platform/core/scene.h"
#include "platform/core/settings.h"
#include "support/files.h"
#include "support/http_server.h"
#include "support/promo_server.h"
#include "support/world_fixture.h"

namespace {

using testing_support::ReadFile;
using testing_support::WriteFile;
using Clock = std::chrono::steady_clock;

using testing_support::PromoServer;

// A connected socket to 127.0.0.1:`port` (blocking), or -1.
int Connect(int port, bool blocking = true) {
    const int fd = socket(AF_INET, SOCK_STREAM | (blocking ? 0 : SOCK_NONBLOCK), 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A non-blocking connect usually returns EINPROGRESS and goes on in the background, so that is
    // no failure here. How it ended shows later, when the socket polls as writable and the first
    // send works or fails.
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
        errno != EINPROGRESS) {
        close(fd);
        return -1;
    }
    return fd;
}

// What the server sends on `fd` until it closes it, waiting at most `timeoutMs` in all;
// `closed` says whether it did close.
std::string ReadUntilClosed(int fd, int timeoutMs, bool* closed = nullptr) {
    std::string in;
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    if (closed) *closed = false;
    while (Clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        // The time left is cut to whole milliseconds, so 0.4 ms becomes 0; the added one makes
        // poll wait instead of spinning through the last fraction. A timeout or an interrupted
        // poll goes back to the loop's own clock check.
        if (poll(&p, 1, static_cast<int>(left) + 1) <= 0) continue;
        char buffer[65536];
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        // Zero is an orderly close and a negative result an error such as a reset; both count as
        // closed, and what came before is kept.
        if (n <= 0) {
            if (closed) *closed = true;
            break;
        }
        in.append(buffer, static_cast<size_t>(n));
    }
    return in;
}

// `request` sent whole on a connection of its own; the answer until the server closes.
std::string Exchange(int port, const std::string& request) {
    const int fd = Connect(port);
    if (fd < 0) return "";
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it SIGPIPE
    // would end the whole test process.
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) < 0) {
        close(fd);
        return "";
    }
    // After ten seconds the text so far is returned as it is, so a server that keeps the
    // connection open makes the test slow rather than stuck.
    std::string answer = ReadUntilClosed(fd, 10000);
    close(fd);
    return answer;
}

int Status(const std::string& answer) {
    // The prefix is 9 characters long, so `HTTP/1.1 404 Not Found` gives 404. Anything else, an
    // empty answer included, gives 0, which stands for no valid answer.
    return answer.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(answer.c_str() + 9) : 0;
}

std::string Body(const std::string& answer) {
    // The first blank line ends the headers. An answer without one also gives an empty body, so an
    // expected empty body proves something only together with the status.
    const size_t at = answer.find("\r\n\r\n");
    return at == std::string::npos ? "" : answer.substr(at + 4);
}

// `requests` sent on as many connections opened at once; each answer (until the server closed
// its connection, or "" when the connection failed) in the order of `requests`, waiting at
// most `timeoutMs` in all.
std::vector<std::string> ExchangeAtOnce(int port, const std::vector<std::string>& requests,
                                        int timeoutMs) {
    struct Client {
        int fd = -1;
        size_t sent = 0;
        bool done = false;
        std::string answer;
    };
    std::vector<Client> clients(requests.size());
    for (auto& c : clients) c.fd = Connect(port, false);
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Counts the clients not yet done. It must go down exactly once for each client that becomes
    // done, or the loop below ends early or runs on to the deadline.
    size_t left = clients.size();
    for (auto& c : clients) {
        if (c.fd < 0) {
            c.done = true;
            --left;
        }
    }
    std::vector<pollfd> polls;
    // Maps a place in `polls` to its client, since finished clients are left out. With client 0
    // done and 1 and 2 open, `polls` has two entries and `which` is {1, 2}.
    std::vector<size_t> which;
    while (left > 0 && Clock::now() < end) {
        polls.clear();
        which.clear();
        for (size_t i = 0; i < clients.size(); ++i) {
            if (clients[i].done) continue;
            // A client waits for one direction at a time: writable until its request is out, then
            // readable. A socket still connecting becomes writable when the connect ends, so it
            // needs no state of its own.
            const bool sending = clients[i].sent < requests[i].size();
            polls.push_back({clients[i].fd, static_cast<short>(sending ? POLLOUT : POLLIN), 0});
            which.push_back(i);
        }
        // The short wait brings the loop back to its deadline check even when no socket has
        // anything to report.
        if (poll(polls.data(), polls.size(), 100) <= 0) continue;
        for (size_t k = 0; k < polls.size(); ++k) {
            // Errors and hang-ups set revents too, without being asked for; the send or recv below
            // then returns the failure, which ends that client.
            if (polls[k].revents == 0) continue;
            Client& c = clients[which[k]];
            const std::string& request = requests[which[k]];
            ssize_t n = 0;
            if (c.sent < request.size()) {
                // A non-blocking send may take only part of the request, so the next one goes on
                // from `sent`.
                n = send(c.fd, request.data() + c.sent, request.size() - c.sent, MSG_NOSIGNAL);
                if (n > 0) c.sent += static_cast<size_t>(n);
            } else {
                char buffer[65536];
                n = recv(c.fd, buffer, sizeof buffer, 0);
                if (n > 0) c.answer.append(buffer, static_cast<size_t>(n));
            }
            // The socket was not ready after all or a signal came in between; the client stays
            // open and gets another turn in the next round.
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (n <= 0) {
                c.done = true;
                --left;
            }
        }
    }
    std::vector<std::string> answers;
    for (auto& c : clients) {
        if (c.fd >= 0) close(c.fd);
        // A client still open at the deadline gives an empty string, not its partial text, so a
        // cut answer cannot pass for a finished one.
        answers.push_back(c.done ? c.answer : "");
    }
    return answers;
}

// Room for `count` more descriptors in this process; false when the system will not give it.
bool EnsureDescriptors(size_t count) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
    // The extra 256 are for descriptors that the process needs besides the `count` asked for.
    const rlim_t wanted = static_cast<rlim_t>(count) + 256;
    if (limit.rlim_cur >= wanted) return true;
    if (limit.rlim_max < wanted) return false;
    // The soft limit may be raised up to the hard one without privileges. It holds for the whole
    // process from here on, and children started later inherit it.
    limit.rlim_cur = wanted;
    return setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

// Built on WorldTest because the fetch helper needs a world and its frame delta; the site folders
// also go into that fixture's temporary folder.
class PromoServerTest : public testing_support::WorldTest {
  protected:
    std::shared_ptr<engine::WebRequest> Fetch(const std::string& url) {
        return testing_support::Fetch(world, delta, url);
    }
};

TEST_F(PromoServerTest, ServesTheFolderAndNothingOutsideIt) {
    std::filesystem::create_directories(tempDir + "/site/icons");
    std::ofstream(tempDir + "/site/global.xml") << "ENVELOPE";
    // The length is given because the bytes hold NULs: built from the literal alone, the string
    // would stop after 8 of the 10. The fetch below then shows that binary content arrives whole.
    std::ofstream(tempDir + "/site/icons/com.studio.game.png", std::ios::binary)
        << std::string("\x89PNG\r\n\x1a\n\0\0", 10);
    std::ofstream(tempDir + "/secret.txt") << "outside";

    PromoServer server(tempDir + "/site");
    ASSERT_EQ(server.base.rfind("http://127.0.0.1:", 0), 0u) << server.banner;
    EXPECT_EQ(Fetch(server.base + "global.xml")->text(), "ENVELOPE");
    auto icon = Fetch(server.base + "icons/com.studio.game.png");
    EXPECT_EQ(icon->error(), "");
    EXPECT_EQ(icon->text(), std::string("\x89PNG\r\n\x1a\n\0\0", 10));
    // A missing file, two spellings of a path to the file beside the root, and a folder. All must
    // give an error, and none may carry the outside file's text.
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
    // The id has been copied out, so the settings can be emptied again before the rest of the
    // test.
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
        // Compared as a bool so that a mismatch prints the two names and not two whole documents.
        EXPECT_TRUE(opened == plain) << enciphered << " does not open to " << source;
        // LoadText.txt is the source of two enciphered files, so its text goes in twice and the
        // links in it are fetched and counted twice.
        allPlain += plain;
    }

    PromoServer server(assets + "/server");
    ASSERT_NE(server.base, "") << server.banner;
    // The address the documents carry. The test server gets a free port instead, so this prefix is
    // cut off and `server.base` put in its place.
    const std::string local = "http://127.0.0.1:8765/";
    size_t named = 0;
    for (size_t at = allPlain.find(local); at != std::string::npos;
         at = allPlain.find(local, at + 1)) {
        // A link ends at the first quote, star, comma, space or `<`. The prefix followed by
        // `icons/a.png"` thus gives the path `icons/a.png`.
        const size_t end = allPlain.find_first_of("\"*, <", at);
        const std::string path = allPlain.substr(at + local.size(), end - at - local.size());
        auto r = Fetch(server.base + path);
        EXPECT_EQ(r->error(), "") << path;
        EXPECT_FALSE(r->text().empty()) << path;
        ++named;
    }
    // Without a minimum, documents in which the loop finds no link at all would pass.
    EXPECT_GT(named, 10u);
}

// The server's answer by status, from raw requests: what lies outside the root (symlinks
// included) is never served, a NUL never cuts a name, and broken requests are refused.
TEST_F(PromoServerTest, AnswersRawRequestsByStatus) {
    namespace fs = std::filesystem;
    fs::create_directories(tempDir + "/site/icons");
    fs::create_directories(tempDir + "/outside");
    WriteFile(tempDir + "/site/a.txt", "inside");
    WriteFile(tempDir + "/site/icons/x.png", "PNG");
    WriteFile(tempDir + "/outside/secret.txt", "outside");
    // Three ways out of the root by link: an absolute target, a relative one, and a folder through
    // which the file is reached. The fourth link, inner.png, stays inside and must still be
    // served.
    fs::create_symlink(tempDir + "/outside/secret.txt", tempDir + "/site/file-out.txt");
    fs::create_symlink("../outside/secret.txt", tempDir + "/site/relative-out.txt");
    fs::create_symlink(tempDir + "/outside", tempDir + "/site/folder-out");
    fs::create_symlink("icons/x.png", tempDir + "/site/inner.png");
    fs::create_symlink(tempDir + "/site", tempDir + "/site-link");

    // Served through a link to the root: the root is resolved too.
    PromoServer server(tempDir + "/site-link");
    ASSERT_GT(server.port, 0) << server.banner;
    struct Case {
        std::string request;
        int status;
        std::string body;  // for 200
    };
    // Escapes are decoded before the name is looked up: `%78` is `x`, so `/icons/%78.png` serves
    // x.png, and `%2e%2e` is `..`. The requests with a NUL expect 400 although a.txt exists; the
    // one with a raw NUL needs its length of 28 given, or the string would end at that byte. HEAD
    // expects 200 with an empty body.
    const Case cases[] = {
        {"GET /a.txt HTTP/1.1\r\nHost: x\r\n\r\n", 200, "inside"},
        {"GET /a.txt?v=1 HTTP/1.0\n\n", 200, "inside"},
        {"GET /icons/%78.png HTTP/1.1\r\n\r\n", 200, "PNG"},
        {"GET /inner.png HTTP/1.1\r\n\r\n", 200, "PNG"},
        {"HEAD /a.txt HTTP/1.1\r\n\r\n", 200, ""},
        {"GET /file-out.txt HTTP/1.1\r\n\r\n", 404, ""},
        {"GET /relative-out.txt HTTP/1.1\r\n\r\n", 404, ""},
        {"GET /folder-out/secret.txt HTTP/1.1\r\n\r\n", 404, ""},
        {"GET /../outside/secret.txt HTTP/1.1\r\n\r\n", 404, ""},
        {"GET /%2e%2e/outside/secret.txt HTTP/1.1\r\n\r\n", 404, ""},
        {"GET /icons HTTP/1.1\r\n\r\n", 404, ""},
        {"GET / HTTP/1.1\r\n\r\n", 404, ""},
        {"GET /a.txt%00.png HTTP/1.1\r\n\r\n", 400, ""},
        {"GET /a.txt%00 HTTP/1.1\r\n\r\n", 400, ""},
        {std::string("GET /a.txt\0.png HTTP/1.1\r\n\r\n", 28), 400, ""},
        {"GET /a%2 HTTP/1.1\r\n\r\n", 400, ""},
        {"GET /a%zz HTTP/1.1\r\n\r\n", 400, ""},
        {"GET a.txt HTTP/1.1\r\n\r\n", 400, ""},
        {"GET /a.txt\r\n\r\n", 400, ""},
        {"GET  /a.txt HTTP/1.1\r\n\r\n", 400, ""},
        {"GET /a.txt HTTP/2.0\r\n\r\n", 505, ""},
        {"POST /a.txt HTTP/1.1\r\nContent-Length: 2\r\n\r\nab", 405, ""},
        {"GET /a.txt HTTP/1.1\r\nX: " + std::string(9000, 'y') + "\r\n\r\n", 431, ""},
    };
    for (const auto& c : cases) {
        const std::string answer = Exchange(server.port, c.request);
        // One request carries a header of 9000 characters; the first 40 are enough to tell the
        // cases apart in a failure message.
        const std::string shown = c.request.substr(0, 40);
        EXPECT_EQ(Status(answer), c.status) << shown << "\n" << answer.substr(0, 200);
        // The word is the outside file's content and also part of some request paths, so an error
        // answer that repeats such a path fails here too.
        EXPECT_EQ(answer.find("outside"), std::string::npos) << shown;
        if (c.status == 200) {
            EXPECT_EQ(Body(answer), c.body) << shown;
        }
    }
    // The type follows the name served, and a NUL cannot give one a type it does not have.
    EXPECT_NE(Exchange(server.port, "GET /icons/x.png HTTP/1.1\r\n\r\n")
                  .find("\r\nContent-Type: image/png\r\n"),
              std::string::npos);
    EXPECT_NE(Exchange(server.port, "GET /a.txt HTTP/1.1\r\n\r\n")
                  .find("\r\nContent-Type: text/plain\r\n"),
              std::string::npos);
}

// One whole line per request, even when requests come at once, and a path cannot forge lines.
TEST_F(PromoServerTest, LogsOneEscapedLinePerRequest) {
    std::filesystem::create_directories(tempDir + "/site");
    WriteFile(tempDir + "/site/a.txt", "inside");
    const std::string logFile = tempDir + "/server.log";
    PromoServer server(tempDir + "/site", {}, logFile);
    ASSERT_GT(server.port, 0) << server.banner;
    // Plain requests, forging ones, and forging ones behind a long name.
    const std::string forgery = "%0d%0aGET%20/forged%20200%1b[2J\\";
    std::vector<std::string> requests;
    // Of every four requests two are `x` with the forgery, one is a plain name such as `/a.txt1`,
    // and one is 300 letters with the forgery behind them. That makes 100, 50 and 50 of the 200.
    // The number at the end keeps the paths distinct.
    for (int i = 0; i < 200; ++i) {
        const std::string name = i % 4 == 1 ? "a.txt" : i % 4 == 3 ? std::string(300, 'n') : "x";
        requests.push_back("GET /" + name + (i % 4 == 1 ? "" : forgery) + std::to_string(i) +
                           " HTTP/1.1\r\n\r\n");
    }
    const auto answers = ExchangeAtOnce(server.port, requests, 20000);
    // The log is read only after the server has ended, when its last lines are written.
    server.Stop();

    std::istringstream log(ReadFile(logFile));
    // The path may hold only visible ASCII, from `!` to `~`. A raw space, control byte or broken
    // line therefore fails the match, and a forged line break would also push the line count over
    // 200.
    const std::regex line("GET /[\\x21-\\x7e]+ [0-9]{3}");
    int lines = 0, escaped = 0, cut = 0;
    for (std::string l; std::getline(log, l); ++lines) {
        EXPECT_TRUE(std::regex_match(l, line)) << l;
        EXPECT_LT(l.size(), 300u) << l;
        // Line breaks, spaces and the escape character must appear as `\x` codes. The backslash is
        // coded as well, as `\x5c`, so a path cannot imitate such a code.
        escaped += l.find("/x\\x0d\\x0aGET\\x20/forged\\x20200\\x1b[2J\\x5c") != std::string::npos;
        // The long names are cut inside their run of letters, so the forgery behind them is not
        // logged; the status still follows the three dots.
        cut += l.find("nnn... 404") != std::string::npos;
    }
    EXPECT_EQ(lines, 200);
    EXPECT_EQ(escaped, 100);
    EXPECT_EQ(cut, 50);
    for (const auto& a : answers) EXPECT_NE(Status(a), 0);
}

// 1000 clients at once are all served, whole, in bounded time.
TEST_F(PromoServerTest, ServesAThousandClientsAtOnce) {
    constexpr size_t kClients = 1000;
    // Must come before the server starts: the child inherits the raised limit, and it needs a
    // descriptor per client just as this process does.
    if (!EnsureDescriptors(kClients)) GTEST_SKIP() << "fewer descriptors than clients";
    const std::string assets = engine::Application::assetPath();
    PromoServer server(assets + "/server");
    ASSERT_GT(server.port, 0) << server.banner;
    const std::string expected = ReadFile(assets + "/server/global.xml");
    // With an empty file, a 200 answer that lost its body would count as whole.
    ASSERT_FALSE(expected.empty());
    const auto start = Clock::now();
    const auto answers = ExchangeAtOnce(
        server.port, std::vector<std::string>(kClients, "GET /global.xml HTTP/1.1\r\n\r\n"), 30000);
    const auto seconds = std::chrono::duration<double>(Clock::now() - start).count();
    size_t whole = 0;
    for (const auto& a : answers) whole += Status(a) == 200 && Body(a) == expected;
    // The 30 seconds passed above are the time limit: a client not finished by then has an empty
    // answer and is missing from the count.
    EXPECT_EQ(whole, kClients) << "in " << seconds << " s";
    RecordProperty("seconds", std::to_string(seconds));
}

// Clients that are slow or idle hold only their own connection: a new client is answered while
// they are still connected, each has a bounded time for its request whatever it trickles, and
// at the connection cap the oldest makes room.
TEST_F(PromoServerTest, SlowAndIdleClientsHoldOnlyTheirOwnConnection) {
    std::filesystem::create_directories(tempDir + "/site");
    WriteFile(tempDir + "/site/a.txt", "inside");
    {
        // More slow clients than any pool of workers a machine gives a server.
        PromoServer server(tempDir + "/site", {"--request-timeout", "60"});
        ASSERT_GT(server.port, 0) << server.banner;
        std::vector<int> slow;
        // Even ones send nothing and odd ones stop after the six bytes `GET /a`, 32 of each. The
        // request timeout of 60 seconds is far longer than the 10 that Exchange waits, so the new
        // client cannot owe its answer to slow ones timing out.
        for (int i = 0; i < 64; ++i) {
            slow.push_back(Connect(server.port));
            ASSERT_GE(slow.back(), 0);
            if (i % 2) {
                ASSERT_EQ(send(slow.back(), "GET /a", 6, MSG_NOSIGNAL), 6);
            }
        }
        const std::string answer = Exchange(server.port, "GET /a.txt HTTP/1.1\r\n\r\n");
        EXPECT_EQ(Body(answer), "inside");
        for (int fd : slow) {
            pollfd p{fd, POLLIN, 0};
            // With no wait, 0 means that there is nothing to read. A connection that had been
            // closed or answered would poll as readable.
            EXPECT_EQ(poll(&p, 1, 0), 0) << "a slow client was let go to make room";
            close(fd);
        }
    }
    {
        // A byte every 50 ms does not extend the time for the request.
        PromoServer server(tempDir + "/site", {"--request-timeout", "0.5"});
        ASSERT_GT(server.port, 0) << server.banner;
        const int fd = Connect(server.port);
        // There is no blank line at the end, so the request stays incomplete. At 84 bytes and 50
        // ms for each, sending it all would take about 4.2 seconds.
        const std::string request = "GET /a.txt HTTP/1.1\r\nX: " + std::string(60, 'y');
        const auto start = Clock::now();
        bool closed = false;
        std::string answer;
        for (size_t i = 0; i < request.size() && !closed; ++i) {
            if (send(fd, &request[i], 1, MSG_NOSIGNAL) != 1) break;
            // Reading for 50 ms is also the pause between two bytes, and it notices at once when
            // the server answers and closes.
            answer += ReadUntilClosed(fd, 50, &closed);
        }
        const auto seconds = std::chrono::duration<double>(Clock::now() - start).count();
        EXPECT_TRUE(closed);
        EXPECT_EQ(Status(answer), 408) << answer;
        // Leaves slack above the timeout of 0.5 seconds but stays well under the 4.2 the whole
        // trickle takes, so a timer restarted by each byte would fail.
        EXPECT_LT(seconds, 2.5);
        close(fd);
    }
    {
        PromoServer server(tempDir + "/site", {"--max-connections", "8"});
        ASSERT_GT(server.port, 0) << server.banner;
        std::vector<int> idle;
        // Eight connections fill the cap, opened one after the other so that `idle[0]` is the
        // oldest.
        for (int i = 0; i < 8; ++i) idle.push_back(Connect(server.port));
        // The server has taken them all before the next one comes.
        EXPECT_EQ(Status(Exchange(server.port, "GET /nothing HTTP/1.1\r\n\r\n")), 404);
        EXPECT_EQ(Body(Exchange(server.port, "GET /a.txt HTTP/1.1\r\n\r\n")), "inside");
        bool closed = false;
        // The text is of no interest here, only whether the connection is closed within five
        // seconds.
        ReadUntilClosed(idle[0], 5000, &closed);
        EXPECT_TRUE(closed) << "the oldest idle connection is let go at the cap";
        for (int fd : idle) close(fd);
    }
}

}  // namespace
