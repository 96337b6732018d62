/*
 * Exercises a key-value preference store kept in an SQLite file, both through its own calls and by
 * looking at the files it leaves behind. Many tests write through one PrefStore, close it or kill
 * its process, and open a second one on the same path to see what reached the disk. Db reads or
 * alters the same file over a separate connection, while RunInChild and KillWhileOpen move work
 * into a child process so that lowered privileges, file limits and kills do not touch the test
 * runner. Log lines gathered by the fixture's Sink() are counted too, because how often the store
 * reports trouble is part of what is checked.
 */
#include "platform/prefs/pref_store.h"

#include <fmt/format.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/killed_child.h"
#include "support/temp_dir.h"

namespace engine {
namespace {
namespace fs = std::filesystem;
using namespace std::string_literals;
using testing_support::ReadFile;
using testing_support::WriteFile;

// Compares without dumping kilobytes of file content on failure.
::testing::AssertionResult HasBytes(const std::string& path, const std::string& expected) {
    const std::string got = ReadFile(path);
    if (got == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << path << " holds " << got.size() << " bytes, expected " << expected.size() << " bytes"
           << (got.size() == expected.size() ? " (contents differ)" : "");
}

// A second connection, for looking at or tampering with the file behind the store's back.
struct Db {
    sqlite3* db = nullptr;
    // sqlite3_open normally hands back a handle even when it fails, so the destructor closes db
    // whatever the outcome; closing null does nothing. An open error shows up in the result of the
    // next statement.
    explicit Db(const std::string& path) { sqlite3_open(path.c_str(), &db); }
    ~Db() { sqlite3_close(db); }
    // Runs all statements in the text, separated by semicolons, and stops at the first error,
    // whose code it returns. The damaged-file cases rely on this to create, fill and then alter a
    // table in one call.
    int Exec(const std::string& sql) {
        return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    }
    // Reads the first column of the first row. A statement that does not compile, one that yields
    // no row and a NULL value all give nullopt, so a missing row can never pass for a stored 0.
    std::optional<long long> Int(const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        std::optional<long long> out;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL) {
            out = sqlite3_column_int64(st, 0);
        }
        // Has to run on the failing paths too: sqlite3_close refuses to close a connection that
        // still has an open statement. Finalizing null does nothing.
        sqlite3_finalize(st);
        return out;
    }
};

class PrefStoreTest : public ::testing::Test {
  protected:
    // The store that PlayerPrefs forwards to is shared by the whole process, so it is detached
    // after each test; otherwise a later test could reach a store that no longer exists.
    void TearDown() override { PlayerPrefs::Use(nullptr); }
    // The returned function captures the fixture, so a store that holds it must be gone before the
    // fixture is. Lines are kept in the order they were logged.
    PrefLogSink Sink() {
        return [this](const std::string& line) { log_.push_back(line); };
    }

    // Declared before dir_ and path_, whose initializers depend on it: members are built in the
    // order they are declared.
    testing_support::TempDir temp_;
    std::string dir_ = temp_.path();
    std::string path_ = dir_ + "/prefs.db";
    std::vector<std::string> log_;
};

TEST_F(PrefStoreTest, MissingKeysAndOtherKindsReadAsDefault) {
    auto s = PrefStore::InMemory();
    EXPECT_FALSE(s.HasKey("none"));
    EXPECT_EQ(s.GetInt("none"), 0);
    EXPECT_EQ(s.GetInt("none", 7), 7);
    EXPECT_EQ(s.GetFloat("none"), 0.f);
    EXPECT_EQ(s.GetFloat("none", 2.5f), 2.5f);
    EXPECT_EQ(s.GetString("none"), "");
    EXPECT_EQ(s.GetString("none", "dflt"), "dflt");

    // Getters do not convert between kinds. The text "12" read as an int gives the fallback 5
    // rather than 12, and the int 3 read as a float gives 9 rather than 3.
    s.SetString("s", "12");
    s.SetInt("i", 3);
    s.SetFloat("f", 1.f);
    EXPECT_TRUE(s.HasKey("s"));
    EXPECT_EQ(s.GetInt("s", 5), 5);
    EXPECT_EQ(s.GetFloat("s", 1.5f), 1.5f);
    EXPECT_EQ(s.GetString("i", "d"), "d");
    EXPECT_EQ(s.GetFloat("i", 9.f), 9.f);
    EXPECT_EQ(s.GetInt("f", 4), 4);
    EXPECT_EQ(s.GetString("f", "d"), "d");
}

TEST_F(PrefStoreTest, EveryKindRoundTripsAcrossReopen) {
    const std::vector<std::pair<std::string, int>> ints = {
        {"zero", 0},
        {"neg", -1},
        {"min", std::numeric_limits<int>::min()},
        {"max", std::numeric_limits<int>::max()}};
    const std::vector<std::pair<std::string, float>> floats = {
        {"tenth", 0.1f},
        {"negzero", -0.f},
        {"inf", std::numeric_limits<float>::infinity()},
        {"ninf", -std::numeric_limits<float>::infinity()},
        {"nan", std::numeric_limits<float>::quiet_NaN()},
        {"denorm", std::numeric_limits<float>::denorm_min()},
        {"fmax", std::numeric_limits<float>::max()}};
    // The entry with quotes has to come back as text instead of running as SQL. The last one needs
    // the s suffix: a plain literal converted to std::string would stop at the zero byte and hold
    // "a" instead of three bytes.
    const std::vector<std::pair<std::string, std::string>> strings = {
        {"empty", ""},
        {"unicode", "Überschall — 戦車 🚀"},
        {"ключ", "value under a non-ASCII key"},
        {"quotes", "line\nbreak 'single' \"double\"; DROP TABLE prefs;"},
        {"nul", "a\0b"s}};
    {
        PrefStore s(path_, Sink());
        // A store that had fallen back to memory would lose everything at the end of this block,
        // so there is no point in going on without a file.
        ASSERT_TRUE(s.IsPersistent());
        for (const auto& [k, v] : ints) s.SetInt(k, v);
        for (const auto& [k, v] : floats) s.SetFloat(k, v);
        for (const auto& [k, v] : strings) s.SetString(k, v);
        // Kind changes, once across a flush and once within one.
        s.SetInt("slot", 5);
        s.Flush();
        // The row for slot is already on disk as an int, so the next flush must replace both its
        // kind and its value. slot2 changes kind before any flush, so its first row must already
        // be the float.
        s.SetString("slot", "five");
        s.SetInt("slot2", 1);
        s.SetFloat("slot2", 2.5f);
        s.Flush();
    }
    PrefStore s(path_, Sink());
    // Loading rows from the file must not count as changing them.
    EXPECT_EQ(s.DirtyCount(), 0u);
    for (const auto& [k, v] : ints) EXPECT_EQ(s.GetInt(k, 12345), v) << k;
    for (const auto& [k, v] : floats) {
        // The fallbacks 12345 and "?" differ from every stored value, so a key that went missing
        // cannot pass by accident.
        const float got = s.GetFloat(k, 12345.f);
        if (std::isnan(v)) {
            EXPECT_TRUE(std::isnan(got)) << k;
        } else {
            // Compared as bits because -0.f == 0.f is true, which would hide a lost sign. NaN is
            // handled apart, as it is unequal even to itself.
            EXPECT_EQ(std::bit_cast<uint32_t>(got), std::bit_cast<uint32_t>(v)) << k;
        }
    }
    for (const auto& [k, v] : strings) EXPECT_EQ(s.GetString(k, "?"), v) << k;
    EXPECT_EQ(s.GetString("slot"), "five");
    // Had the old int survived beside the new string, this would give 5 instead of the fallback.
    EXPECT_EQ(s.GetInt("slot", -1), -1);
    EXPECT_EQ(s.GetFloat("slot2"), 2.5f);
    EXPECT_EQ(s.GetInt("slot2", -1), -1);
    EXPECT_TRUE(log_.empty());
}

TEST_F(PrefStoreTest, DeletedKeysLeaveTheFileAndMaySetAgain) {
    {
        PrefStore s(path_, Sink());
        for (const char* k : {"gone", "pending", "again", "kept"}) s.SetInt(k, 1);
        s.Flush();
        s.DeleteKey("gone");
        s.SetInt("pending", 2);  // changed, then deleted before the flush
        s.DeleteKey("pending");
        // The opposite order to "pending": a delete followed by a set in the same flush must leave
        // the new string, not remove the row.
        s.DeleteKey("again");
        s.SetString("again", "back");
        s.DeleteKey("never there");
        EXPECT_FALSE(s.HasKey("gone"));
        s.Flush();
    }
    PrefStore s(path_, Sink());
    // The whole key list is compared, so a row left over for "gone" or "pending" fails here even
    // though neither is asked for by name.
    EXPECT_EQ(s.Keys(), (std::vector<std::string>{"again", "kept"}));
    EXPECT_EQ(s.GetString("again"), "back");
    EXPECT_TRUE(log_.empty());
}

TEST_F(PrefStoreTest, OnlyRealChangesMarkKeysDirty) {
    auto s = PrefStore::InMemory();
    s.SetInt("i", 3);
    s.SetInt("i", 4);
    s.SetFloat("f", 0.f);
    s.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
    s.SetString("s", "x");
    // Keys are counted, not calls: the two sets of "i" count once, which makes four with "f",
    // "nan" and "s".
    EXPECT_EQ(s.DirtyCount(), 4u);
    s.Flush();
    EXPECT_EQ(s.DirtyCount(), 0u);

    s.SetInt("i", 4);
    s.SetFloat("f", 0.f);
    // With ==, a NaN differs from itself and would be marked dirty, and written again, on every
    // call. Setting the same NaN has to count as no change.
    s.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
    s.SetString("s", "x");
    EXPECT_EQ(s.DirtyCount(), 0u);

    s.SetFloat("f", -0.f);  // different bits
    s.SetFloat("i", 4.f);   // same number, other kind
    s.SetString("s", "xy");
    EXPECT_EQ(s.DirtyCount(), 3u);
}

TEST_F(PrefStoreTest, FlushWritesOnlyChangedKeysInOneTransaction) {
    PrefStore s(path_, Sink());
    ASSERT_TRUE(s.IsPersistent());
    for (int i = 0; i < 20; ++i) s.SetInt(fmt::format("k{}", i), i);
    s.Flush();

    Db other(path_);
    // Overwrite every row behind the store's back; rows the store rewrites lose the marker.
    ASSERT_EQ(other.Exec("UPDATE prefs SET value = -99"), SQLITE_OK);
    // A frame in SQLite's -wal file is a 24-byte header followed by one page. With 4096-byte pages
    // a frame takes 4120 bytes, so growth of 8240 bytes counts as two frames.
    const long long frameBytes = *other.Int("PRAGMA page_size") + 24;
    const std::string wal = path_ + "-wal";
    const auto walSize = [&] { return static_cast<long long>(fs::file_size(wal)); };

    // Measured after the UPDATE above, so the frames of that commit are not charged to the store.
    const long long before = walSize();
    s.Flush();
    // The row now holds -99, but the store compares with the 0 it has in memory and not with the
    // file, so nothing becomes dirty.
    s.SetInt("k0", 0);  // unchanged as far as the store knows
    s.Flush();
    EXPECT_EQ(walSize(), before) << "a flush with nothing changed wrote to the file";

    for (int i = 0; i < 10; ++i) s.SetInt(fmt::format("k{}", i), 100 + i);
    s.Flush();
    // Each commit appends the changed page again; ten commits would add ten frames or more.
    EXPECT_LE((walSize() - before) / frameBytes, 2);

    // k0 to k9 must read 100 to 109, while k10 to k19 must still hold -99. A store that rewrote
    // every key on a flush would have put 10 to 19 back there.
    for (int i = 0; i < 20; ++i) {
        const auto v =
            other.Int("SELECT value FROM prefs WHERE key = 'k" + std::to_string(i) + "'");
        EXPECT_EQ(v, i < 10 ? 100 + i : -99) << "k" << i;
    }
}

TEST_F(PrefStoreTest, FlushedValuesSurviveSigkillAndUnflushedOnesDoNot) {
    const auto child = testing_support::RunThenKill([&](const auto& report) {
        // Never destroyed: the process is killed while the store is open.
        auto* s = new PrefStore(path_, [](const std::string&) {});
        s->SetInt("score", 4242);
        s->SetFloat("volume", 0.75f);
        s->SetString("name", "Zoë");
        s->Flush();
        // Made after the flush: one new key and one change to a key already saved. After the kill,
        // "unsaved" must be missing and "score" must read 4242, not 1.
        s->SetInt("unsaved", 1);
        s->SetInt("score", 1);
        // 'K' is sent only if the store really uses the file and exactly the two late changes are
        // pending. Otherwise the values read back would prove nothing about the flush.
        report(s->IsPersistent() && s->DirtyCount() == 2 ? 'K' : 'E');
    });
    ASSERT_TRUE(child.reported);
    ASSERT_EQ(child.status, 'K') << "child could not open or flush the store";
    ASSERT_TRUE(child.killed);

    PrefStore s(path_, Sink());
    EXPECT_EQ(s.GetInt("score"), 4242);
    EXPECT_EQ(s.GetFloat("volume"), 0.75f);
    EXPECT_EQ(s.GetString("name"), "Zoë");
    EXPECT_FALSE(s.HasKey("unsaved"));
    EXPECT_TRUE(log_.empty());
}

// A way to spoil the store's file. make runs in an empty folder and must leave a non-empty file at
// the path it is given.
struct BadFile {
    const char* name;
    std::function<void(const std::string& path)> make;
};

// Returns void because ASSERT_EQ needs it. A failed assertion leaves only this helper; the failure
// is recorded, but the calling test goes on. db is closed on return, before the caller reads the
// file.
void MakeSqlite(const std::string& path, const char* sql) {
    Db db(path);
    ASSERT_EQ(db.Exec(sql), SQLITE_OK);
}

TEST_F(PrefStoreTest, UnusableFileIsMovedAsideAndStoreStartsEmpty) {
    const std::vector<BadFile> cases = {
        {"garbage",
         [](const std::string& p) {
             std::string bytes = "this is not a database\n";
             for (int i = 0; i < 5000; ++i) bytes += static_cast<char>((i * 37) & 0xff);
             WriteFile(p, bytes);
         }},
        {"other layout of prefs",
         [](const std::string& p) {
             // A valid database with a table of the right name but other columns, so opening it
             // succeeds and only a look at the layout tells that it is unusable.
             MakeSqlite(p,
                        "CREATE TABLE prefs(a INTEGER, b TEXT); INSERT INTO prefs VALUES(1,'x')");
         }},
        {"other application's tables",
         [](const std::string& p) {
             MakeSqlite(p, "CREATE TABLE scores(x); INSERT INTO scores VALUES(1)");
         }},
        {"damaged pages",
         [](const std::string& p) {
             {
                 // There is no Flush here: the size check below holds only if closing the store
                 // writes its rows.
                 PrefStore s(p);
                 for (int i = 0; i < 300; ++i) {
                     s.SetString("key" + std::to_string(i), std::string(100, 'v'));
                 }
             }
             std::string bytes = ReadFile(p);
             // 300 values of 100 bytes take at least 30000 bytes, well over three pages of 4096,
             // so the overwriting from offset 8192 onwards hits pages that exist.
             ASSERT_GT(bytes.size(), 3 * 4096u);
             // Keep the header page, wreck the b-tree pages behind it.
             for (size_t i = 2 * 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0xa5);
             WriteFile(p, bytes);
         }},
        {"rows out of key order",
         [](const std::string& p) {
             // Stored in case-blind order, declared in byte order: "B" sorts before "a".
             MakeSqlite(p,
                        "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL COLLATE NOCASE, kind "
                        "INTEGER NOT NULL, value) WITHOUT ROWID; INSERT INTO prefs VALUES('a', 0, "
                        "1), ('B', 0, 2); PRAGMA writable_schema = ON; UPDATE sqlite_master SET "
                        "sql = replace(sql, ' COLLATE NOCASE', '') WHERE name = 'prefs'");
         }},
        {"damaged schema, quoted with its line break in SQLite's message",
         [](const std::string& p) {
             // writable_schema lets the UPDATE edit the stored table definition as text. The
             // opening bracket starts a quoted name that is never closed, so the definition no
             // longer parses, and char(10) adds a line break that must not reach the log.
             MakeSqlite(p,
                        "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
                        "value) WITHOUT ROWID; PRAGMA writable_schema = ON; UPDATE sqlite_master "
                        "SET sql = replace(sql, 'kind', '[kind') || char(10) WHERE name = 'prefs'");
         }},
        {"free list pointing at a live page",
         [](const std::string& p) {
             {
                 PrefStore s(p);
                 s.SetInt("key0", 1);
             }
             // Rows still read back fine, but the next write would reuse the table's own page.
             std::string bytes = ReadFile(p);
             // The header of an SQLite file is 100 bytes long, so this makes sure the eight bytes
             // replaced at offset 32 are there.
             ASSERT_GE(bytes.size(), 100u);
             const char trunk[] = {0, 0, 0, 2, 0, 0, 0, 1};  // first trunk page 2, one free page
             // Offsets 32 and 36 of the header hold the first free-list page and the number of
             // free pages, each as four big-endian bytes. Eight bytes replace eight, so nothing
             // behind them moves.
             bytes.replace(32, sizeof trunk, trunk, sizeof trunk);
             WriteFile(p, bytes);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets an empty folder, so its moved file is numbered 1 and no -wal of the case
        // before lies beside it.
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        log_.clear();
        c.make(path_);
        // Taken before the store sees the file, so that the moved copy can be compared byte for
        // byte.
        const std::string original = ReadFile(path_);
        ASSERT_FALSE(original.empty());
        {
            PrefStore s(path_, Sink());
            EXPECT_TRUE(s.IsPersistent());
            // Two of the cases did store "key0". Rows that could still be read must not be carried
            // over into the new file.
            EXPECT_FALSE(s.HasKey("key0"));
            ASSERT_EQ(log_.size(), 1u);
            EXPECT_NE(log_[0].find(path_), std::string::npos) << log_[0];
            EXPECT_EQ(log_[0].find('\n'), std::string::npos) << log_[0];
            s.SetString("fresh", "works");
            s.Flush();
        }
        EXPECT_TRUE(HasBytes(path_ + ".corrupt-1", original));
        // The replacement must open as a healthy store. log_ is shared with the first open, so a
        // second complaint would raise the count to 2.
        PrefStore s(path_, Sink());
        EXPECT_EQ(s.GetString("fresh"), "works");
        EXPECT_EQ(log_.size(), 1u);
        EXPECT_FALSE(fs::exists(path_ + ".corrupt-2"));
    }
}

TEST_F(PrefStoreTest, MovedAsideFileTakesFirstFreeNumberAndItsWal) {
    WriteFile(path_ + ".corrupt-1", "older");
    WriteFile(path_, "garbage garbage garbage");
    // The -wal has to move along under the same number. Left under its old name it would lie
    // beside the new database, to which it does not belong.
    WriteFile(path_ + "-wal", "stale wal");
    PrefStore s(path_, Sink());
    EXPECT_TRUE(s.IsPersistent());
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_NE(log_[0].find(path_ + ".corrupt-2"), std::string::npos) << log_[0];
    EXPECT_TRUE(HasBytes(path_ + ".corrupt-1", "older"));
    EXPECT_TRUE(HasBytes(path_ + ".corrupt-2", "garbage garbage garbage"));
    EXPECT_TRUE(HasBytes(path_ + ".corrupt-2-wal", "stale wal"));
}

// Leaves a store file with its newest rows only in the -wal, as a killed game does.
void KillWhileOpen(const std::string& path, const std::function<void(PrefStore&)>& fill) {
    const auto child = testing_support::RunThenKill([&](const auto& report) {
        auto* s = new PrefStore(path, [](const std::string&) {});
        fill(*s);
        s->Flush();
        // A dirty count of 0 shows that the flush went through, so the rows are on disk before the
        // kill.
        report(s->IsPersistent() && s->DirtyCount() == 0 ? 'K' : 'E');
    });
    ASSERT_TRUE(child.reported && child.killed);
    ASSERT_EQ(child.status, 'K');
    // An orderly close of the last connection makes SQLite copy the -wal into the database and
    // delete it. A -wal that still holds data shows that the kill prevented this.
    ASSERT_GT(fs::file_size(path + "-wal"), 0u);
}

TEST_F(PrefStoreTest, WalWithoutItsDatabaseIsMovedAsideNotDropped) {
    // An emptied file still exists, so a check for its presence alone would tell the first case
    // but not the second.
    const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> cases = {
        {"database file gone", [](const std::string& p) { fs::remove(p); }},
        {"database file emptied", [](const std::string& p) { WriteFile(p, ""); }},
    };
    for (const auto& [name, lose] : cases) {
        SCOPED_TRACE(name);
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        log_.clear();
        KillWhileOpen(path_, [](PrefStore& s) { s.SetInt("Tank1", 4); });
        lose(path_);
        // Read after the database is lost and before the store opens, so these are exactly the
        // bytes that must turn up under the new name.
        const std::string wal = ReadFile(path_ + "-wal");
        {
            PrefStore s(path_, Sink());
            EXPECT_TRUE(s.IsPersistent());
            EXPECT_FALSE(s.HasKey("Tank1"));
            ASSERT_EQ(log_.size(), 1u);
            EXPECT_NE(log_[0].find(path_ + ".corrupt-1-wal"), std::string::npos) << log_[0];
            s.SetInt("fresh", 1);
        }
        EXPECT_TRUE(HasBytes(path_ + ".corrupt-1-wal", wal));
        PrefStore s(path_, Sink());
        EXPECT_EQ(s.GetInt("fresh"), 1);
        EXPECT_EQ(log_.size(), 1u);
    }
}

// Runs `body` in a child process; with `unprivileged` it cannot write where the test's owner may
// not: as root, which writes everywhere, the child runs as nobody. Returns what `body` returned.
std::optional<std::string> RunInChild(const std::function<std::string()>& body, bool unprivileged) {
    int fds[2];
    if (pipe(fds) != 0) return std::nullopt;
    const pid_t pid = fork();
    if (pid < 0) return std::nullopt;
    if (pid == 0) {
        // Parent and child each close the pipe end they do not use; body's result travels one way,
        // from child to parent.
        close(fds[0]);
        // The order matters: once setuid has given up root, the process may no longer change its
        // groups. The last geteuid makes sure that root is really gone; if not, the child exits
        // without running body.
        if (unprivileged && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0 ||
             geteuid() == 0)) {
            _exit(3);
        }
        std::string out;
        // An exception that got out of here would unwind into the child's copy of the test runner
        // and run the remaining tests a second time.
        try {
            out = body();
        } catch (...) {
            _exit(4);
        }
        const bool sent = write(fds[1], out.data(), out.size()) == static_cast<ssize_t>(out.size());
        // _exit also skips exit handlers and stdio buffers copied by fork, whose content would
        // otherwise be printed twice. The codes 3, 4 and 5 tell apart a failed change of user, an
        // exception and a short write.
        _exit(sent ? 0 : 5);  // never back into the test runner
    }
    // Without this the loop below would never end: read reports the end of the data only when
    // every write end is closed, and this process would still hold one.
    close(fds[1]);
    std::string got;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int ws = 0;
    // Waited for only after the pipe has been drained, since a child with more output than the
    // pipe holds would block in write. A signal or a nonzero exit code gives nullopt, whatever
    // text came through.
    if (waitpid(pid, &ws, 0) != pid || !WIFEXITED(ws) || WEXITSTATUS(ws) != 0) return std::nullopt;
    return got;
}

std::optional<std::string> RunUnprivileged(const std::function<std::string()>& body) {
    return RunInChild(body, true);
}

TEST_F(PrefStoreTest, StoreThatCannotBeWrittenIsReadAndLeftAsItIs) {
    struct Case {
        const char* name;
        mode_t file, folder;
        bool rowsInWal;  // the last run was killed before its rows reached the file
    };
    // A writable file in a read-only folder still cannot be used for saving in WAL mode, as SQLite
    // has to create its -wal and -shm files beside it.
    const Case cases[] = {
        {"read-only file", 0444, 0755, false},
        {"read-only folder", 0666, 0555, false},
        {"read-only file and folder", 0444, 0555, false},
        {"read-only folder, rows in the -wal", 0444, 0555, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptying a folder needs write permission on it, so that is ensured before remove_all.
        fs::permissions(dir_, fs::perms::owner_all);
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        const auto fill = [](PrefStore& s) {
            s.SetInt("Tank1", 4);
            s.SetString("name", "Zoë");
        };
        if (c.rowsInWal) {
            KillWhileOpen(path_, fill);
        } else {
            PrefStore s(path_);
            fill(s);
        }
        std::vector<std::pair<std::string, std::string>> before;
        for (const auto& e : fs::directory_iterator(dir_))
            before.emplace_back(e.path().string(), ReadFile(e.path().string()));
        // A directory is listed in no fixed order, so both snapshots are sorted before they are
        // compared.
        std::sort(before.begin(), before.end());
        for (const auto& [file, bytes] : before) chmod(file.c_str(), c.file);
        chmod(dir_.c_str(), c.folder);
        chmod(temp_.path().c_str(), 0755);  // the same folder here; readable for nobody

        const auto seen = RunUnprivileged([&] {
            std::vector<std::string> lines;
            PrefStore s(path_, [&](const std::string& l) { lines.push_back(l); });
            const std::string state =
                fmt::format("{} {} {}|", s.IsPersistent(), s.GetInt("Tank1"), s.GetString("name"));
            s.SetInt("Tank1", 5);  // playing on changes nothing on disk
            s.Flush();
            if (s.GetInt("Tank1") != 5) return std::string("lost in memory");
            std::string out = state;
            for (const auto& l : lines) out += l + "\n";
            return out;
        });
        // Put back before the first assertion that can leave the test, so that the folder can be
        // cleaned up in any case.
        chmod(dir_.c_str(), 0755);
        ASSERT_TRUE(seen.has_value());
        // The child sends the state it read, a bar and then its log lines, for example "false 4
        // Zoë|" followed by one line of log.
        const size_t bar = seen->find('|');
        ASSERT_NE(bar, std::string::npos) << *seen;
        EXPECT_EQ(seen->substr(0, bar), "false 4 Zoë");
        const std::string log = seen->substr(bar + 1);
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_NE(log.find("progress cannot be saved"), std::string::npos) << log;
        EXPECT_NE(log.find(path_), std::string::npos) << log;

        std::vector<std::pair<std::string, std::string>> after;
        for (const auto& e : fs::directory_iterator(dir_))
            after.emplace_back(e.path().string(), ReadFile(e.path().string()));
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, before) << "the store's files were renamed, added or changed";
    }
}

// A disk full at start (here a file-size limit of 0 in a child process) once left saving off for
// the whole run; the store now writes what memory holds once space comes back.
TEST_F(PrefStoreTest, AStoreThatCouldNotBeWrittenAtStartIsSavedOnceItCanBe) {
    for (const bool existed : {false, true}) {
        SCOPED_TRACE(existed ? "progress from before" : "a first start");
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        if (existed) {
            PrefStore before(path_);
            before.SetInt("Old", 3);
        }
        const auto seen = RunInChild(
            [&] {
                std::vector<std::string> lines;
                // Writing beyond the file-size limit raises SIGXFSZ, which by default ends the
                // process. With the signal ignored the write fails with an error instead, as it
                // would on a full disk.
                std::signal(SIGXFSZ, SIG_IGN);
                rlimit free{};
                getrlimit(RLIMIT_FSIZE, &free);
                rlimit full = free;
                // Only the soft limit is lowered. The hard limit stays as it was, so the process
                // may raise the soft one again further down.
                full.rlim_cur = 0;
                setrlimit(RLIMIT_FSIZE, &full);
                PrefStore s(path_, [&](const std::string& l) { lines.push_back(l); });
                const bool atStart = s.IsPersistent();
                s.SetInt("Tank1", 4);
                for (int i = 0; i < 100; ++i) s.Flush();
                const bool whileFull = s.IsPersistent();
                setrlimit(RLIMIT_FSIZE, &free);
                s.SetInt("Tank1", 5);
                int flushes = 0;
                // The changes need not land with the first flush after space returns, but they
                // must land within 200. The bound also keeps a store that never recovers from
                // hanging the test.
                while (s.DirtyCount() > 0 && flushes < 200) {
                    s.Flush();
                    ++flushes;
                }
                return fmt::format("{} {} {} {} {}", atStart, whileFull, s.IsPersistent(),
                                   flushes < 200, lines.size());
            },
            false);
        ASSERT_TRUE(seen.has_value());
        EXPECT_EQ(*seen, "false false true true 2") << "at start, while full, after, saved, lines";
        Db db(path_);
        EXPECT_EQ(db.Int("SELECT value FROM prefs WHERE key = 'Tank1'"), 5);
        // Expects 1 when there was progress from before: late saving must add to the existing rows
        // and not start a new file over them.
        EXPECT_EQ(db.Int("SELECT count(*) FROM prefs WHERE key = 'Old'"), existed ? 1 : 0);
    }
}

TEST_F(PrefStoreTest, MalformedRowsAreSkippedNotFatal) {
    { PrefStore s(path_); }
    {
        // The store made the table just before, so the layout is right and only the rows are odd:
        // a kind of 9, a number of 2^40 that does not fit an int, text under the int kind and a
        // key stored as a blob.
        Db db(path_);
        ASSERT_EQ(db.Exec("INSERT INTO prefs VALUES('ok', 0, 5), ('badkind', 9, 1), "
                          "('toobig', 0, 1099511627776), ('textint', 0, 'x'), "
                          "(CAST('blobkey' AS BLOB), 0, 2)"),
                  SQLITE_OK);
    }
    PrefStore s(path_, Sink());
    EXPECT_EQ(s.GetInt("ok"), 5);
    EXPECT_FALSE(s.HasKey("badkind"));
    EXPECT_FALSE(s.HasKey("toobig"));
    EXPECT_FALSE(s.HasKey("textint"));
    EXPECT_FALSE(s.HasKey("blobkey"));
    // Four bad rows share one log line, and the file stays in place because its good row can still
    // be read.
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_FALSE(fs::exists(path_ + ".corrupt-1"));
}

TEST_F(PrefStoreTest, UnopenableLocationFallsBackToMemory) {
    struct Case {
        const char* name;
        std::string path;
        size_t pending;  // keys kept for a later open of the file
    };
    // With the folder missing, the change stays pending, as the folder may yet appear. In the
    // other two cases a flush clears the dirty count although nothing is saved, and the value
    // lives on in memory.
    const Case cases[] = {
        {"directory in the way", dir_ + "/taken", 0},
        {"missing folder", dir_ + "/no/such/folder/prefs.db", 1},
        {"no path", "", 0},
    };
    fs::create_directory(dir_ + "/taken");
    for (const auto& [name, path, pending] : cases) {
        SCOPED_TRACE(name);
        log_.clear();
        {
            PrefStore s(path, Sink());
            EXPECT_FALSE(s.IsPersistent());
            EXPECT_EQ(s.path(), path);
            ASSERT_EQ(log_.size(), 1u);
            EXPECT_NE(log_[0].find(path), std::string::npos) << log_[0];
            s.SetInt("a", 1);
            for (int i = 0; i < 200; ++i) s.Flush();
            EXPECT_EQ(s.DirtyCount(), pending);
            EXPECT_EQ(s.GetInt("a"), 1);
        }
        // Counted after the store is destroyed, so neither the 200 flushes nor the closing may add
        // a line.
        EXPECT_EQ(log_.size(), 1u) << "retries are quiet";
    }
    EXPECT_TRUE(fs::is_directory(dir_ + "/taken"));
    EXPECT_FALSE(fs::exists(dir_ + "/taken.corrupt-1"));
}

TEST_F(PrefStoreTest, FailedFlushKeepsChangesAndRetries) {
    PrefStore s(path_, Sink());
    Db other(path_);
    // BEGIN IMMEDIATE takes SQLite's single write lock at once, so the store cannot commit until
    // the COMMIT below.
    ASSERT_EQ(other.Exec("BEGIN IMMEDIATE"), SQLITE_OK);  // holds the write lock
    s.SetInt("a", 1);
    s.SetString("b", "two");
    s.Flush();
    s.Flush();
    EXPECT_EQ(s.DirtyCount(), 2u);
    EXPECT_EQ(log_.size(), 1u) << "a failing flush every frame must not log every frame";

    ASSERT_EQ(other.Exec("COMMIT"), SQLITE_OK);
    // No key is set again before this flush: both changes must have been kept from the failed
    // attempts.
    s.Flush();
    EXPECT_EQ(s.DirtyCount(), 0u);
    EXPECT_EQ(other.Int("SELECT value FROM prefs WHERE key = 'a'"), 1);
    EXPECT_EQ(other.Int("SELECT count(*) FROM prefs"), 2);
}

TEST_F(PrefStoreTest, PlayerPrefsForwardsToTheStoreInUse) {
    PlayerPrefs::Use(nullptr);
    EXPECT_FALSE(PlayerPrefs::Store().IsPersistent());
    PlayerPrefs::SetInt("facade.mem", 1);
    EXPECT_EQ(PlayerPrefs::GetInt("facade.mem"), 1);

    {
        PrefStore file(path_, Sink());
        PlayerPrefs::Use(&file);
        EXPECT_EQ(&PlayerPrefs::Store(), &file);
        // Switching stores copies nothing. The value set in the fallback store is hidden while the
        // file store is in use and is back after Use(nullptr).
        EXPECT_FALSE(PlayerPrefs::HasKey("facade.mem"));
        PlayerPrefs::SetInt("Tank1", 3);
        PlayerPrefs::SetFloat("vol", 0.5f);
        PlayerPrefs::SetString("name", "p1");
        PlayerPrefs::Save();
        EXPECT_EQ(file.DirtyCount(), 0u);
        EXPECT_EQ(PlayerPrefs::GetInt("Tank1"), 3);
        EXPECT_EQ(PlayerPrefs::GetFloat("vol"), 0.5f);
        EXPECT_EQ(PlayerPrefs::GetString("name"), "p1");
        // Use takes a plain pointer, so the file store is detached before it goes out of scope at
        // the end of this block.
        PlayerPrefs::Use(nullptr);
    }
    EXPECT_EQ(PlayerPrefs::GetInt("facade.mem"), 1);
    EXPECT_FALSE(PlayerPrefs::HasKey("Tank1"));
    PrefStore reopened(path_, Sink());
    EXPECT_EQ(reopened.GetInt("Tank1"), 3);
}

}  // namespace
}  // namespace engine
