// Fuzz target for the preference store's file: each input is the bytes of prefs.sqlite, which
// the store opens (moving it aside when it is unusable), reads, changes and closes. Any input
// must end in a store that plays on, never a crash; a file the store took and wrote to must be
// taken again with what was written.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/prefs/pref_store.h"
#include "support/temp_dir.h"

namespace {
namespace fs = std::filesystem;

// One folder for the whole run, on tmpfs when there is one: every input is a few file writes.
const std::string& Folder() {
    static const testing_support::TempDir folder(access("/dev/shm", W_OK) == 0 ? "/dev/shm"
                                                                               : "/tmp");
    return folder.path();
}

void Empty(const std::string& folder) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) fs::remove_all(entry.path(), ec);
}

struct Lines {
    int count = 0;
    void operator()(const std::string& line) {
        ++count;
        if (line.empty() || line.find('\n') != std::string::npos) abort();  // one line each
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& folder = Folder();
    const std::string path = folder + "/prefs.sqlite";
    Empty(folder);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) abort();
    std::fclose(f);

    bool tookAsItWas = false;
    {
        Lines lines;
        engine::PrefStore store(path, [&lines](const std::string& l) { lines(l); });
        for (const std::string& key : store.Keys()) {
            (void)store.GetInt(key);
            (void)store.GetFloat(key);
            (void)store.GetString(key);
        }
        store.SetInt("Tank1", 7);
        store.SetString("fuzz", "written");
        store.Flush();
        tookAsItWas = lines.count == 0 && store.IsPersistent() && store.DirtyCount() == 0;
    }
    // Only then is reopening more than opening a fresh file again.
    if (tookAsItWas) {
        engine::PrefStore again(path, [](const std::string&) {});
        // Reopening what it wrote must neither move it aside nor lose the change.
        if (!again.IsPersistent() || again.GetInt("Tank1") != 7 ||
            again.GetString("fuzz") != "written") {
            abort();
        }
    }
    return 0;
}
