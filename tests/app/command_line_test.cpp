// The brawler binary as a desktop program: its command line, where it keeps saves, one copy per
// data folder, and no programs started by headless runs.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "platform/prefs/folder_lock.h"
#include "support/process.h"
#include "support/temp_dir.h"

// POSIX leaves it to the program to declare this. It is handed to posix_spawn below so that the
// background copy gets the test's own environment.
extern char** environ;

namespace {

using testing_support::ProcessResult;

// Each test gets a folder of its own and runs the game from inside it, so relative names such as
// `data` or `ok.script` land there and no test sees another's saves.
class CommandLineTest : public ::testing::Test {
  protected:
    ProcessResult Brawler(const std::string& args, const std::string& env = "") {
        // Builds a shell command: `env` takes assignments as well as `-u NAME` to remove a
        // variable, and they apply to this one run. BRAWLER_BIN has to be a string literal, since
        // it is joined to the one before it.
        return testing_support::RunProgram("cd " + dir + " && env " + env + " " BRAWLER_BIN, args,
                                           dir);
    }
    testing_support::TempDir temp;
    // Must stay below temp: members are initialised in the order they are declared, and this one
    // reads temp's path.
    const std::string dir = temp.path();
};

TEST_F(CommandLineTest, EachArgumentListGivesItsStatusAndOneLine) {
    // A folder with a script's name, so that the message for a folder can be told from the one for
    // a missing file.
    std::filesystem::create_directories(dir + "/folder.script");
    std::ofstream(dir + "/ok.script") << "frames 1\n";
    struct Case {
        std::string args;
        int code;
        std::string line;  // in stdout for status 0, else in stderr
    };
    // The numbers sit on the edges: 4294967296 is one more than a 32-bit seed can hold. The last
    // case has an empty line, which find() meets in any text, so there only the status counts.
    const Case cases[] = {
        {"--version", 0, "brawler 0.1.0\n"},
        {"--help", 0, "F11"},
        {"--help", 0, "Saves: prefs.sqlite in "},
        {"--headless --frames many", 2,
         "brawler: --frames: expected a whole number of frames, 0 or more, found 'many'\n"},
        {"--headless --frames -1", 2, "--frames: expected a whole number"},
        {"--headless --frames 9223372036854775808", 2,
         "found '9223372036854775808'\n"},  // one past the largest; it once saturated
        {"--headless --frames 99999999999999999999999", 2, "--frames: expected a whole number"},
        {"--headless --seed 4294967296", 2,
         "--seed: expected a whole number from 0 to 4294967295, found '4294967296'\n"},
        {"--headless --delta 0", 2, "--delta: expected seconds above 0"},
        {"--headless --delta nan", 2, "--delta: expected seconds above 0"},
        {"--headless --script folder.script", 2,
         "--script: expected a script file, found 'folder.script' (a folder)\n"},
        {"--headless --script ''", 2, "--script: expected a script file, found ''\n"},
        {"--headless --script no.script", 2, "found 'no.script' (no such file)\n"},
        {"--headless --assets /no/such/dir", 2, "--assets: expected an asset folder"},
        {"--size 800x", 2, "--size: expected WIDTHxHEIGHT"},
        {"--size 0x600", 2, "--size: expected WIDTHxHEIGHT"},
        {"--headless --size 800x600", 2, "a --headless run has no window"},
        {"--headless --screenshot shot.png", 2, "cannot be taken with --headless"},
        {"--headless --ad-log ''", 2,
         "--ad-log: expected a file name for the decision log, found ''\n"},
        {"--bogus", 2, "not expected: --bogus (see --help)\n"},
        {"--headless --script ok.script --seed 3", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // Given first in each run, so that a case which does start the game saves inside the
        // test's folder.
        const ProcessResult r = Brawler("--data-dir data " + c.args);
        EXPECT_EQ(r.code, c.code) << r.err;
        const std::string& text = c.code == 0 ? r.out : r.err;
        EXPECT_NE(text.find(c.line), std::string::npos) << text;
        // A usage error is that one line and nothing else.
        if (c.code == 2) {
            // The first line break must also be the last character, so a second line of any kind
            // fails here.
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        }
    }
    // A decision log that cannot be written is said, and the game plays on.
    const ProcessResult r =
        Brawler("--data-dir data --headless --frames 2 --ad-log /no/such/ad.log");
    EXPECT_EQ(r.code, 0);
    // Looks in both streams, so the test does not depend on which of them the warning goes to.
    EXPECT_NE((r.out + r.err).find("cannot write /no/such/ad.log"), std::string::npos) << r.err;
}

TEST_F(CommandLineTest, WithoutADisplayItSaysHowToRunHeadlessAndExitsOne) {
    // With these variables removed SDL finds no display to open. The arguments themselves are
    // valid, hence status 1 and not the 2 of a usage error.
    const ProcessResult r =
        Brawler("--data-dir data --frames 1", "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER");
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.err.find("no display"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("brawler --headless"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Scene loaded"), std::string::npos) << "no run without a window";
}

TEST_F(CommandLineTest, SavesGoWhereTheEnvironmentSays) {
    namespace fs = std::filesystem;
    struct Case {
        std::string env, expected;
    };
    // The third case has no variable to go by, so the saves land in the working folder, which
    // Brawler() has set to the test's own.
    const Case cases[] = {
        {"XDG_DATA_HOME=" + dir + "/xdg HOME=" + dir + "/home", dir + "/xdg/brawler"},
        // A relative XDG_DATA_HOME is not a valid one.
        {"XDG_DATA_HOME=rel HOME=" + dir + "/home", dir + "/home/.local/share/brawler"},
        {"-u XDG_DATA_HOME -u HOME", dir + "/brawler-data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.env);
        // No --data-dir here, unlike in the other tests: it would settle the place before the
        // environment was asked.
        const ProcessResult r = Brawler("--headless --frames 1", c.env);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_TRUE(fs::exists(c.expected + "/prefs.sqlite")) << r.err;
        // The run starts inside dir, so a relative XDG_DATA_HOME taken at its word would have made
        // this folder.
        EXPECT_FALSE(fs::exists(dir + "/rel"));
        // Cleared so that a store left by one case cannot pass for the work of a later run.
        fs::remove_all(c.expected);
    }
    // Without either it says where it writes.
    const ProcessResult r = Brawler("--headless --frames 1", "-u XDG_DATA_HOME -u HOME");
    EXPECT_NE(r.err.find("saves go to " + dir + "/brawler-data"), std::string::npos) << r.err;
}

// A copy of the game running in the background until stopped.
class Background {
  public:
    explicit Background(const std::string& dataDir, std::vector<std::string> more = {}) {
        std::vector<std::string> args = {BRAWLER_BIN, "--headless", "--data-dir", dataDir};
        args.insert(args.end(), more.begin(), more.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t io;
        posix_spawn_file_actions_init(&io);
        posix_spawn_file_actions_addopen(&io, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid_, BRAWLER_BIN, &io, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&io);
    }
    ~Background() { Stop(SIGKILL); }
    // The exit status, -1 for a signal.
    int Stop(int sig) {
        if (pid_ <= 0) return -1;
        kill(pid_, sig);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    bool running() const { return pid_ > 0; }
    // Waits up to `limit` for the exit: its status, -1 for a signal, nullopt when still running.
    std::optional<int> ExitWithin(std::chrono::milliseconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::nullopt;
    }
    void Signal(int sig) { kill(pid_, sig); }

  private:
    pid_t pid_ = -1;
};

// Waits (a real process, real time) until someone holds the folder's lock.
bool LockedWithin(const std::string& folder, std::chrono::seconds limit) {
    // The steady clock does not jump when the system time is changed, so the limit holds.
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        std::unique_ptr<engine::FolderLock> probe;
        std::string why;
        // The only way to ask is to try to take the lock. HeldElsewhere means that another holder
        // has it, which is the answer wanted.
        if (engine::FolderLock::Take(folder, probe, why) ==
            engine::FolderLock::Result::HeldElsewhere)
            return true;
        // If the try succeeded, this test now holds the lock. It has to let go before sleeping, or
        // the starting copy would find its folder in use and exit.
        probe.reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TEST_F(CommandLineTest, ASecondCopyOnTheSameDataFolderExitsOne) {
    const std::string data = dir + "/data";
    for (int sig : {SIGTERM, SIGKILL}) {  // a clean stop, then a crash
        SCOPED_TRACE(sig);
        Background first(data);
        ASSERT_TRUE(first.running());
        // Without this wait the second copy could get to the folder first, and the wrong one would
        // be turned away.
        ASSERT_TRUE(LockedWithin(data, std::chrono::seconds(20)));
        const ProcessResult second = Brawler("--headless --frames 1 --data-dir " + data);
        EXPECT_EQ(second.code, 1);
        EXPECT_NE(second.err.find("the data folder " + data + " is in use"), std::string::npos)
            << second.err;
        // The lock belongs to one folder: a copy on another folder must not be refused while the
        // first still runs.
        EXPECT_NE(Brawler("--headless --frames 1 --data-dir " + dir + "/other").code, 1);
        const int firstCode = first.Stop(sig);
        // Only SIGTERM lets the game finish by itself and return 0. After SIGKILL there is no exit
        // status and Stop gives -1.
        if (sig == SIGTERM) {
            EXPECT_EQ(firstCode, 0);
        }
        // The kernel let go of the lock with the process, however it ended.
        const ProcessResult after = Brawler("--headless --frames 1 --data-dir " + data);
        EXPECT_EQ(after.code, 0) << after.err;
    }
}

// A stop from outside ends a game however it waits, and the store is written as at a close:
// blocked opening a script FIFO nobody writes, or stepping frames for ever. The game takes about
// 0.05 s; the bound leaves room for a sanitizer build on a loaded machine, where a hung game
// would still never exit.
TEST_F(CommandLineTest, TermAndIntEndTheGamePromptlyAlsoWhileBlocked) {
    const std::string fifo = dir + "/blocked.script";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        const std::string data = dir + "/data" + std::to_string(sig);
        Background blocked(data, {"--script", fifo});
        ASSERT_TRUE(LockedWithin(data, std::chrono::seconds(20)));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // into the open()
        blocked.Signal(sig);
        EXPECT_TRUE(blocked.ExitWithin(std::chrono::seconds(5)).has_value());

        // A scripted key set before the stop is in the store afterwards.
        std::ofstream(dir + "/set.script") << "pref-int Marked 7\nframes 100000000\n";
        Background playing(data, {"--script", dir + "/set.script"});
        ASSERT_TRUE(LockedWithin(data, std::chrono::seconds(20)));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        playing.Signal(sig);
        EXPECT_TRUE(playing.ExitWithin(std::chrono::seconds(5)).has_value());
        std::ofstream(dir + "/check.script") << "expect-pref Marked 7\n";
        const ProcessResult after =
            Brawler("--headless --data-dir " + data + " --script check.script");
        EXPECT_EQ(after.code, 0) << after.err;
    }
}

// The lock is the only guard against two copies overwriting each other's progress: whatever
// keeps it from being taken, the game does not run.
TEST_F(CommandLineTest, ALockThatCannotBeTakenIsARefusal) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
    };
    const Case cases[] = {
        {"a folder in its place",
         [](const std::string& d) { fs::create_directories(d + "/brawler.lock"); }},
        {"a dangling symlink",
         [](const std::string& d) {
             fs::create_directories(d);
             fs::create_symlink(d + "/no/such/target", d + "/brawler.lock");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string data = dir + "/locked-" + std::to_string(&c - cases);
        c.make(data);
        const ProcessResult r = Brawler("--headless --frames 1 --data-dir " + data);
        EXPECT_EQ(r.code, 1) << r.err;
        EXPECT_NE(r.err.find("brawler: cannot lock the data folder " + data), std::string::npos)
            << r.err;
        EXPECT_EQ(r.err.find("Scene loaded"), std::string::npos) << "no run without the lock";
        EXPECT_FALSE(fs::exists(data + "/prefs.sqlite"));
    }
}

// A headless run that reaches the rating dialog's store link logs it and starts nothing: the
// opener on the PATH would leave a mark.
TEST_F(CommandLineTest, HeadlessStoreLinksStartNoProgram) {
    const std::string bin = dir + "/bin";
    std::filesystem::create_directories(bin);
    // Several common names for a program that opens links, so the test does not rest on which one
    // might be tried.
    for (const char* opener : {"xdg-open", "open", "sensible-browser", "x-www-browser"}) {
        const std::string path = bin + "/" + opener;
        // The stream is a temporary and closes at the end of this statement, so the script is
        // complete on disk before it is made executable.
        std::ofstream(path) << "#!/bin/sh\ntouch " << dir << "/started\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
    // The script's last line makes the run itself fail if the link was not logged as unopened.
    std::ofstream(dir + "/rate.script") << "load Scene_LS3\n"
                                           "frames 2\n"
                                           "call @GameManager_LS3 OnRated\n"
                                           "frames 2\n"
                                           "expect-log \"Store link not opened\"\n";
    const ProcessResult r =
        Brawler("--headless --data-dir data --script rate.script", "PATH=" + bin + ":$PATH");
    EXPECT_EQ(r.code, 0) << r.err;
    // The address must still appear in the log, which shows that the run really got as far as the
    // link and did not just skip it.
    EXPECT_NE(r.err.find("https://"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir + "/started"));
}

}  // namespace
