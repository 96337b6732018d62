#pragma once
// Persistent key-value preferences. Gets and sets touch only memory; Flush() writes the keys
// changed since the last flush to an SQLite file in one transaction. Main thread only.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

using PrefLogSink = std::function<void(const std::string&)>;

class PrefStore {
  public:
    // Opens or creates the SQLite file at `path`. An unusable file (not a database, damaged,
    // foreign layout), or a -wal without its database file, is renamed to "<path>.corrupt-<N>"
    // (-wal) and the store starts empty with a fresh file. A file that reads but cannot be
    // written (read-only file or folder, full disk) is read and left as it is; its keys are then
    // kept in memory, like everything when no file can be made. Such a store tries the file
    // again when a save is due (backing off to every 64th flush, and once more at the end) and,
    // once it opens, writes what memory holds. Each such event is one line through `logError`
    // (stderr when empty). Never throws.
    explicit PrefStore(std::string path, PrefLogSink logError = {});
    static PrefStore InMemory();
    // Flushes what is still pending.
    ~PrefStore();

    // Not movable: PlayerPrefs and the engine hold plain pointers to a store.
    PrefStore(const PrefStore&) = delete;
    PrefStore& operator=(const PrefStore&) = delete;

    // A missing key, or one holding another kind, reads as `def`.
    int GetInt(std::string_view key, int def = 0) const;
    float GetFloat(std::string_view key, float def = 0.f) const;
    std::string GetString(std::string_view key, std::string_view def = "") const;
    bool HasKey(std::string_view key) const;
    // Every key held, sorted (for tools and the driver; the game never lists keys).
    std::vector<std::string> Keys() const;

    // Setting the value (and kind) a key already holds changes nothing.
    void SetInt(std::string_view key, int v);
    void SetFloat(std::string_view key, float v);
    void SetString(std::string_view key, std::string_view v);
    // The key and its value go, in the file at the next Flush.
    void DeleteKey(std::string_view key);

    // Writes the changed keys in one transaction; a cheap no-op when nothing changed. On failure
    // the keys stay pending and the next call retries.
    void Flush();
    size_t DirtyCount() const { return dirty_.size(); }

    const std::string& path() const { return path_; }
    // False for InMemory() and for a store that fell back to memory.
    bool IsPersistent() const { return db_ != nullptr; }

  private:
    PrefStore() = default;

    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const noexcept {
            return std::hash<std::string_view>{}(s);
        }
    };
    using Value = std::variant<int, float, std::string>;
    struct Entry {
        Value value;
        bool dirty = false;
    };
    using Map = std::unordered_map<std::string, Entry, Hash, std::equal_to<>>;

    struct OpenError {
        int code;
        std::string why;
    };

    // Returns the entry for `key`, creating it when missing (`created` tells which).
    Map::value_type& Slot(std::string_view key, bool& created);
    void MarkDirty(Map::value_type& kv);
    void Open();
    // False when a -wal without its database is in the way and cannot be moved aside.
    [[nodiscard]] bool SetAsideLoneWal();
    // Read-only: reads the keys and closes the file again, leaving it exactly as it was. Without
    // `load` the keys in memory stay as they are and nothing is read.
    [[nodiscard]] bool TryOpen(OpenError& err, bool readOnly, bool load = true);
    // Opens the file for writing after a failed start; `now` skips the back-off.
    [[nodiscard]] bool RetryOpen(bool now);
    // Reads every row into the map; with `thenClose` the connection ends after it.
    [[nodiscard]] bool Load(OpenError& err, bool thenClose);
    void Close();
    void Log(const std::string& text) const;

    std::string path_;
    PrefLogSink log_;
    Map map_;
    // Map nodes never move, so pending keys are kept as pointers into the map.
    std::vector<Map::value_type*> dirty_;
    std::vector<std::string> deleted_;  // written before dirty_, so a key set again stays
    bool flushFailing_ = false;
    bool retryOpen_ = false;
    int retryGap_ = 1;
    int flushesSinceRetry_ = 0;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
};

// Static facade for game code: PlayerPrefs::GetInt("Tank1"). Forwards to the store given to Use();
// with none (or after Use(nullptr)) it uses an internal in-memory store.
struct PlayerPrefs {
    static void Use(PrefStore* store);
    static PrefStore& Store();

    static int GetInt(std::string_view key, int def = 0) { return Store().GetInt(key, def); }
    static void SetInt(std::string_view key, int v) { Store().SetInt(key, v); }
    static float GetFloat(std::string_view key, float def = 0.f) {
        return Store().GetFloat(key, def);
    }
    static void SetFloat(std::string_view key, float v) { Store().SetFloat(key, v); }
    static std::string GetString(std::string_view key, std::string_view def = "") {
        return Store().GetString(key, def);
    }
    static void SetString(std::string_view key, std::string_view v) { Store().SetString(key, v); }
    static bool HasKey(std::string_view key) { return Store().HasKey(key); }
    static void DeleteKey(std::string_view key) { Store().DeleteKey(key); }
    static void Save() { Store().Flush(); }
};

}  // namespace engine
