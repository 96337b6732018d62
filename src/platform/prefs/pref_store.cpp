#include "platform/prefs/pref_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>

namespace engine {
namespace fs = std::filesystem;

namespace {

// Written to the kind column, so these numbers are the file format: never renumber.
constexpr int kKindInt = 0;
constexpr int kKindFloat = 1;
constexpr int kKindString = 2;

// Long enough to outlast a previous instance still closing the file. Flush runs with no wait so
// a contended write never stalls a frame; it is retried on the next one instead.
constexpr int kOpenBusyMs = 2000;
constexpr int kCloseBusyMs = 1000;

constexpr const char* kCreateTable =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) "
    "WITHOUT ROWID";

bool IsTransient(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

struct Stmt {
    sqlite3_stmt* s = nullptr;
    ~Stmt() { sqlite3_finalize(s); }
};

bool Prepare(sqlite3* db, const char* sql, sqlite3_stmt*& out, int& rc) {
    rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &out, nullptr);
    return rc == SQLITE_OK;
}

// Runs a statement that yields rows of one text column.
bool QueryColumn(sqlite3* db, const char* sql, std::vector<std::string>& rows, int& rc) {
    Stmt st;
    rc = sqlite3_prepare_v2(db, sql, -1, &st.s, nullptr);
    if (rc != SQLITE_OK) return false;
    while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st.s, 0));
        rows.emplace_back(text ? text : "");
    }
    if (rc != SQLITE_DONE) return false;
    rc = SQLITE_OK;
    return true;
}

// The layout Flush writes: exactly key (primary key), kind, value.
bool HasOurLayout(sqlite3* db, int& rc) {
    Stmt st;
    rc = sqlite3_prepare_v2(db, "PRAGMA table_info(prefs)", -1, &st.s, nullptr);
    if (rc != SQLITE_OK) return false;
    static constexpr const char* kColumns[] = {"key", "kind", "value"};
    size_t n = 0;
    bool ok = true;
    while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(st.s, 1));
        const bool pk = sqlite3_column_int(st.s, 5) != 0;
        if (n >= 3 || !name || std::string_view(name) != kColumns[n] || pk != (n == 0)) {
            ok = false;
        }
        ++n;
    }
    if (rc != SQLITE_DONE) return false;
    rc = SQLITE_OK;
    return ok && n == 3;
}

// An empty file is a valid empty database; anything else must start with the SQLite header.
bool LooksLikeSqlite(const std::string& path, std::string& why) {
    static constexpr char kMagic[] = "SQLite format 3";  // 16 bytes with the terminating NUL
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        why = "cannot read the file";
        return false;
    }
    char head[100];
    const size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    if (n == 0) return true;
    if (n < sizeof head || std::memcmp(head, kMagic, sizeof kMagic) != 0) {
        why = "not an SQLite database";
        return false;
    }
    return true;
}

// The log takes single lines; integrity_check reports one problem per line under a banner.
std::string FirstProblem(const std::vector<std::string>& rows) {
    for (const auto& row : rows) {
        size_t start = 0;
        while (start < row.size()) {
            size_t end = row.find('\n', start);
            if (end == std::string::npos) end = row.size();
            std::string_view line(row.data() + start, end - start);
            if (!line.empty() && !line.starts_with("***")) return std::string(line);
            start = end + 1;
        }
    }
    return "no result";
}

bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

uintmax_t SizeOf(const fs::path& p) {
    std::error_code ec;
    const uintmax_t n = fs::file_size(p, ec);
    return ec ? 0 : n;
}

// The first "<path>.corrupt-N" that is free, together with its -wal and -shm.
std::string AsideName(const std::string& path) {
    for (int n = 1;; ++n) {
        std::string aside = path + ".corrupt-" + std::to_string(n);
        if (!Exists(aside) && !Exists(aside + "-wal") && !Exists(aside + "-shm")) return aside;
    }
}

// A URI of the file for opening it read-only: "?", "#" and "%" would start URI parts.
std::string FileUri(const std::string& path, const char* query) {
    std::error_code ec;
    fs::path abs = fs::absolute(path, ec);
    if (ec) abs = path;
    std::string uri = "file://";
    for (char c : abs.string()) {
        if (c == '%' || c == '?' || c == '#') {
            static constexpr char kHex[] = "0123456789ABCDEF";
            uri += '%';
            uri += kHex[static_cast<unsigned char>(c) >> 4];
            uri += kHex[static_cast<unsigned char>(c) & 0xf];
        } else {
            uri += c;
        }
    }
    return uri + "?" + query;
}

}  // namespace

PrefStore::PrefStore(std::string path, PrefLogSink logError)
    : path_(std::move(path)), log_(std::move(logError)) {
    Open();
}

PrefStore PrefStore::InMemory() {
    return PrefStore();
}

PrefStore::~PrefStore() {
    if (db_) sqlite3_busy_timeout(db_, kCloseBusyMs);
    // The last chance for progress kept in memory: no back-off.
    if (!db_ && retryOpen_ && !(dirty_.empty() && deleted_.empty())) (void)RetryOpen(true);
    Flush();
    Close();
}

void PrefStore::Log(const std::string& text) const {
    // One line each: SQLite's messages quote the file's own text (a damaged schema), line
    // breaks included. Its control characters are escaped, and a long message is cut.
    constexpr size_t kMaxLine = 1000;
    std::string line;
    for (const char c : text) {
        if (line.size() >= kMaxLine && (static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            line += "...";
            break;
        }
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            static constexpr char kHex[] = "0123456789abcdef";
            line += "\\x";
            line += kHex[static_cast<unsigned char>(c) >> 4];
            line += kHex[c & 0xf];
        } else {
            line += c;
        }
    }
    // Logging also happens in the destructor, so a throwing sink must not escape.
    try {
        if (log_) {
            log_(line);
            return;
        }
    } catch (...) {
    }
    std::fprintf(stderr, "%s\n", line.c_str());
}

void PrefStore::Open() {
    const std::string memoryOnly = "; preferences are kept in memory only";
    if (path_.empty()) {
        Log("prefs: no file path given" + memoryOnly);
        return;
    }
    if (!SetAsideLoneWal()) return;
    std::error_code ec;
    const fs::file_status st = fs::status(path_, ec);
    const bool existed = fs::exists(st);
    if (existed && !fs::is_regular_file(st)) {
        Log("prefs: '" + path_ + "' is not a regular file" + memoryOnly);
        return;
    }

    // Garbage never reaches SQLite: it would drop a -wal beside a file too short to be a database
    // before we could move the pair aside.
    OpenError err{SQLITE_NOTADB, ""};
    const bool looksRight = !existed || LooksLikeSqlite(path_, err.why);
    if (looksRight && TryOpen(err, false)) return;
    // From here on a later save tries the file again (a full disk may get space back).
    retryOpen_ = true;
    if (IsTransient(err.code)) {
        Log("prefs: '" + path_ + "' is locked by another process (" + err.why + ")" + memoryOnly +
            " until it can be written");
        return;
    }
    if (!existed) {
        Log("prefs: cannot create '" + path_ + "' (" + err.why + ")" + memoryOnly +
            " until it can be written");
        return;
    }
    // A file that reads back whole is the player's progress; only writing it failed (read-only
    // file or folder, full disk). It stays where it is, untouched.
    OpenError readErr;
    if (looksRight && TryOpen(readErr, true)) {
        Log("prefs: '" + path_ + "' cannot be written (" + err.why +
            "); its preferences are kept in memory and progress cannot be saved until it can be "
            "written");
        return;
    }

    // Move the bad file aside, never delete it. Its -wal/-shm go along: a stale WAL left behind
    // would be replayed into the fresh file.
    const std::string aside = AsideName(path_);
    fs::rename(path_, aside, ec);
    if (ec) {
        retryOpen_ = false;  // the unusable file is still in the way
        Log("prefs: '" + path_ + "' is unusable (" + err.why + ") and could not be moved aside (" +
            ec.message() + ")" + memoryOnly);
        return;
    }
    for (const char* suffix : {"-wal", "-shm"}) {
        if (Exists(path_ + suffix)) fs::rename(path_ + suffix, aside + suffix, ec);
    }
    Log("prefs: '" + path_ + "' is unusable (" + err.why + "); moved it to '" + aside +
        "' and started with empty preferences");

    OpenError again;
    if (!TryOpen(again, false)) {
        Log("prefs: cannot create '" + path_ + "' (" + again.why + ")" + memoryOnly +
            " until it can be written");
        return;
    }
    retryOpen_ = false;
}

bool PrefStore::RetryOpen(bool now) {
    // Backing off to every 64th flush: a file that stays unwritable costs little per frame.
    if (!now && ++flushesSinceRetry_ < retryGap_) return false;
    flushesSinceRetry_ = 0;
    retryGap_ = std::min(retryGap_ * 2, 64);
    // What memory holds is newer than the file: the open reads nothing into it.
    OpenError err;
    if (!TryOpen(err, false, false)) return false;
    retryOpen_ = false;
    Log("prefs: '" + path_ + "' can be written again; saving the progress kept in memory");
    return true;
}

bool PrefStore::SetAsideLoneWal() {
    // SQLite deletes a -wal it finds beside a missing or empty database file, and with it every
    // row committed since the last checkpoint; such a -wal is set aside like a damaged file.
    const std::string wal = path_ + "-wal";
    std::error_code ec;
    if (!fs::is_regular_file(wal, ec) || SizeOf(wal) == 0) return true;
    const fs::file_status st = fs::symlink_status(path_, ec);
    const bool mainExists = fs::exists(st);
    if (mainExists && (!fs::is_regular_file(st) || SizeOf(path_) > 0)) return true;

    const std::string aside = AsideName(path_);
    fs::rename(wal, aside + "-wal", ec);
    if (ec) {
        Log("prefs: '" + wal + "' has no database file beside it and could not be moved aside (" +
            ec.message() + "); preferences are kept in memory only");
        return false;
    }
    if (mainExists) fs::rename(path_, aside, ec);
    if (Exists(path_ + "-shm")) fs::rename(path_ + "-shm", aside + "-shm", ec);
    Log("prefs: '" + wal + "' has no database file beside it; moved it to '" + aside +
        "-wal' and started with empty preferences");
    return true;
}

bool PrefStore::TryOpen(OpenError& err, bool readOnly, bool load) {
    int rc;
    if (!readOnly) {
        rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    } else {
        // Read-only, SQLite still wants to create the -shm (it cannot in a read-only folder) and
        // leaves it and an empty -wal behind. Immutable reads the file alone and creates nothing;
        // only committed rows still in a -wal need the WAL machinery.
        const bool walRows = SizeOf(path_ + "-wal") > 0;
        rc = sqlite3_open_v2(FileUri(path_, walRows ? "mode=ro" : "immutable=1").c_str(), &db_,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    }
    auto fail = [&](std::string why) {
        err = {rc, std::move(why)};
        if (load) map_.clear();
        Close();
        return false;
    };
    auto dbFail = [&] { return fail(db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc)); };

    if (rc != SQLITE_OK) return dbFail();
    // Until the file has passed the checks below nothing may write to it, so a rejected file is
    // moved aside exactly as found; closing would otherwise checkpoint its WAL into it.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // SQLite quietly falls back to read-only when it may not write; saving would fail forever.
    if (!readOnly && sqlite3_db_readonly(db_, "main") == 1) {
        rc = SQLITE_READONLY;
        return fail("file is read-only");
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kOpenBusyMs);

    std::vector<std::string> rows;
    // The full check: the quick one misses rows out of key order, which make saving add a second
    // row for a key while loading keeps the stale one.
    if (!QueryColumn(db_, "PRAGMA integrity_check", rows, rc)) return dbFail();
    if (rows.size() != 1 || rows[0] != "ok") {
        rc = SQLITE_CORRUPT;
        return fail("integrity check failed: " + FirstProblem(rows));
    }

    rows.clear();
    if (!QueryColumn(db_,
                     "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                     "'sqlite\\_%' ESCAPE '\\'",
                     rows, rc)) {
        return dbFail();
    }
    const bool fresh = rows.empty();
    if (!fresh) {
        const bool ours = rows.size() == 1 && rows[0] == "prefs" && HasOurLayout(db_, rc);
        if (rc != SQLITE_OK) return dbFail();
        if (!ours) {
            rc = SQLITE_CORRUPT;
            return fail("not a preference table layout");
        }
    }

    if (readOnly) {
        if (!fresh) return Load(err, true);
        Close();
        return true;
    }

    rows.clear();
    if (!QueryColumn(db_, "PRAGMA journal_mode=WAL", rows, rc)) return dbFail();
    if (rows.size() != 1 || rows[0] != "wal") return fail("cannot switch to WAL journal");
    // NORMAL in WAL mode: a commit survives the process dying; only power loss may lose the last
    // commits. Full sync would put an fsync at the end of every frame that changed a key.
    rc = sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return dbFail();
    if (fresh) {
        rc = sqlite3_exec(db_, kCreateTable, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return dbFail();
    }

    if (!Prepare(db_, "BEGIN IMMEDIATE", begin_, rc) ||
        !Prepare(db_,
                 "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
                 "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                 upsert_, rc) ||
        !Prepare(db_, "COMMIT", commit_, rc) || !Prepare(db_, "ROLLBACK", rollback_, rc)) {
        return dbFail();
    }
    if (!load) {
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        sqlite3_busy_timeout(db_, 0);
        return true;
    }
    return Load(err, false);
}

bool PrefStore::Load(OpenError& err, bool thenClose) {
    int rc = SQLITE_OK;
    auto dbFail = [&] {
        err = {rc, sqlite3_errmsg(db_)};
        map_.clear();
        Close();
        return false;
    };
    Stmt load;
    rc = sqlite3_prepare_v2(db_, "SELECT key, kind, value FROM prefs", -1, &load.s, nullptr);
    if (rc != SQLITE_OK) return dbFail();
    size_t skipped = 0;
    while ((rc = sqlite3_step(load.s)) == SQLITE_ROW) {
        // Saving writes text keys; a key of another type would be a second row beside the text
        // one, and whichever loads last would win.
        if (sqlite3_column_type(load.s, 0) != SQLITE_TEXT) {
            ++skipped;
            continue;
        }
        const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(load.s, 0));
        std::string key(k ? k : "", static_cast<size_t>(sqlite3_column_bytes(load.s, 0)));
        const int type = sqlite3_column_type(load.s, 2);
        Value value;
        switch (sqlite3_column_int(load.s, 1)) {
            case kKindInt: {
                const sqlite3_int64 i = sqlite3_column_int64(load.s, 2);
                if (type != SQLITE_INTEGER || i < std::numeric_limits<int>::min() ||
                    i > std::numeric_limits<int>::max()) {
                    ++skipped;
                    continue;
                }
                value = static_cast<int>(i);
                break;
            }
            case kKindFloat:
                // SQLite stores NaN as NULL.
                if (type == SQLITE_NULL) {
                    value = std::numeric_limits<float>::quiet_NaN();
                } else if (type == SQLITE_FLOAT || type == SQLITE_INTEGER) {
                    value = static_cast<float>(sqlite3_column_double(load.s, 2));
                } else {
                    ++skipped;
                    continue;
                }
                break;
            case kKindString: {
                if (type != SQLITE_TEXT) {
                    ++skipped;
                    continue;
                }
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(load.s, 2));
                value =
                    std::string(t ? t : "", static_cast<size_t>(sqlite3_column_bytes(load.s, 2)));
                break;
            }
            default:
                ++skipped;
                continue;
        }
        map_.insert_or_assign(std::move(key), Entry{std::move(value)});
    }
    if (rc != SQLITE_DONE) return dbFail();
    if (skipped > 0) {
        Log("prefs: ignored " + std::to_string(skipped) + " malformed rows in '" + path_ + "'");
    }
    if (thenClose) {
        Close();
        return true;
    }
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    // The open itself may wait for a previous instance; per-frame flushes must not.
    sqlite3_busy_timeout(db_, 0);
    return true;
}

void PrefStore::Close() {
    for (sqlite3_stmt** s : {&begin_, &upsert_, &commit_, &rollback_}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
    // _v2: a failed open may still hold its load statement; the close completes when it is freed.
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

PrefStore::Map::value_type& PrefStore::Slot(std::string_view key, bool& created) {
    auto it = map_.find(key);
    created = it == map_.end();
    if (created) it = map_.emplace(std::string(key), Entry{}).first;
    return *it;
}

void PrefStore::MarkDirty(Map::value_type& kv) {
    if (kv.second.dirty) return;
    kv.second.dirty = true;
    dirty_.push_back(&kv);
}

int PrefStore::GetInt(std::string_view key, int def) const {
    auto it = map_.find(key);
    if (it == map_.end()) return def;
    const int* v = std::get_if<int>(&it->second.value);
    return v ? *v : def;
}

float PrefStore::GetFloat(std::string_view key, float def) const {
    auto it = map_.find(key);
    if (it == map_.end()) return def;
    const float* v = std::get_if<float>(&it->second.value);
    return v ? *v : def;
}

std::string PrefStore::GetString(std::string_view key, std::string_view def) const {
    auto it = map_.find(key);
    if (it != map_.end()) {
        if (const auto* v = std::get_if<std::string>(&it->second.value)) return *v;
    }
    return std::string(def);
}

bool PrefStore::HasKey(std::string_view key) const {
    return map_.find(key) != map_.end();
}

std::vector<std::string> PrefStore::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(map_.size());
    for (auto& kv : map_) keys.push_back(kv.first);
    std::sort(keys.begin(), keys.end());
    return keys;
}

void PrefStore::SetInt(std::string_view key, int v) {
    bool created;
    auto& kv = Slot(key, created);
    Value& cur = kv.second.value;
    if (!created && std::holds_alternative<int>(cur) && std::get<int>(cur) == v) return;
    cur = v;
    MarkDirty(kv);
}

void PrefStore::SetFloat(std::string_view key, float v) {
    bool created;
    auto& kv = Slot(key, created);
    Value& cur = kv.second.value;
    // Bitwise, so NaN counts as unchanged and -0 as a change from 0.
    if (!created && std::holds_alternative<float>(cur) &&
        std::bit_cast<uint32_t>(std::get<float>(cur)) == std::bit_cast<uint32_t>(v)) {
        return;
    }
    cur = v;
    MarkDirty(kv);
}

void PrefStore::SetString(std::string_view key, std::string_view v) {
    bool created;
    auto& kv = Slot(key, created);
    Value& cur = kv.second.value;
    if (auto* s = std::get_if<std::string>(&cur)) {
        if (!created && *s == v) return;
        s->assign(v);  // keeps the buffer
    } else {
        cur = std::string(v);
    }
    MarkDirty(kv);
}

void PrefStore::DeleteKey(std::string_view key) {
    auto it = map_.find(key);
    if (it == map_.end()) return;
    if (it->second.dirty) std::erase(dirty_, &*it);
    deleted_.emplace_back(key);
    map_.erase(it);
}

void PrefStore::Flush() {
    if (dirty_.empty() && deleted_.empty()) return;
    // Not opened for writing at start: the keys stay pending until the file opens.
    if (!db_ && retryOpen_ && !RetryOpen(false)) return;
    if (db_) {
        int rc = sqlite3_step(begin_);
        sqlite3_reset(begin_);
        for (const std::string& key : deleted_) {
            if (rc != SQLITE_DONE) break;
            sqlite3_stmt* del = nullptr;
            rc = sqlite3_prepare_v2(db_, "DELETE FROM prefs WHERE key = ?1", -1, &del, nullptr);
            if (rc == SQLITE_OK) {
                sqlite3_bind_text(del, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
                rc = sqlite3_step(del);
            }
            sqlite3_finalize(del);
        }
        if (rc == SQLITE_DONE) {
            for (const auto* kv : dirty_) {
                const std::string& key = kv->first;
                const Value& v = kv->second.value;
                sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()),
                                  SQLITE_STATIC);
                if (const int* i = std::get_if<int>(&v)) {
                    sqlite3_bind_int(upsert_, 2, kKindInt);
                    sqlite3_bind_int(upsert_, 3, *i);
                } else if (const float* f = std::get_if<float>(&v)) {
                    sqlite3_bind_int(upsert_, 2, kKindFloat);
                    sqlite3_bind_double(upsert_, 3, *f);
                } else {
                    const auto& s = std::get<std::string>(v);
                    sqlite3_bind_int(upsert_, 2, kKindString);
                    sqlite3_bind_text(upsert_, 3, s.data(), static_cast<int>(s.size()),
                                      SQLITE_STATIC);
                }
                rc = sqlite3_step(upsert_);
                sqlite3_reset(upsert_);
                if (rc != SQLITE_DONE) break;
            }
            sqlite3_clear_bindings(upsert_);
            if (rc == SQLITE_DONE) {
                rc = sqlite3_step(commit_);
                sqlite3_reset(commit_);
            }
        }
        if (rc != SQLITE_DONE) {
            const std::string why = sqlite3_errmsg(db_);
            if (!sqlite3_get_autocommit(db_)) {
                sqlite3_step(rollback_);
                sqlite3_reset(rollback_);
            }
            // Once per failing stretch, not once per frame.
            if (!flushFailing_) {
                Log("prefs: could not save " + std::to_string(dirty_.size()) +
                    " changed keys to '" + path_ + "' (" + why + "); will retry");
            }
            flushFailing_ = true;
            return;
        }
        flushFailing_ = false;
    }
    for (auto* kv : dirty_) kv->second.dirty = false;
    dirty_.clear();
    deleted_.clear();
}

namespace {
PrefStore* g_current = nullptr;
}

void PlayerPrefs::Use(PrefStore* store) {
    g_current = store;
}

PrefStore& PlayerPrefs::Store() {
    if (g_current) return *g_current;
    static PrefStore fallback = PrefStore::InMemory();
    return fallback;
}

}  // namespace engine
