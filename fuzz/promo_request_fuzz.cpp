// Fuzz target for the promotion server's answer to a request: each input is a request line as
// the HTTP library splits it (method, target as sent, version, cut at the first two spaces), the
// answer under a small root with symlinks that lead out of it, and the log line. Whatever comes,
// nothing outside the root is answered and the log gets one printable line.

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "request.h"
#include "support/temp_dir.h"

namespace {

void Check(bool holds) {
    if (!holds) __builtin_trap();
}

// <tmp>/site (the root): a.txt, d/b.png, inner.png -> d/b.png, out.txt -> ../outside/secret.txt,
// out -> ../outside, abs -> <tmp>/outside; <tmp>/outside/secret.txt beside it.
const promo::Root& FuzzRoot() {
    static const promo::Root root = [] {
        namespace fs = std::filesystem;
        static const testing_support::TempDir temp;
        static const std::string base = temp.path();
        fs::create_directories(base + "/site/d");
        fs::create_directories(base + "/outside");
        std::ofstream(base + "/site/a.txt") << "inside";
        std::ofstream(base + "/site/d/b.png") << "PNG";
        std::ofstream(base + "/outside/secret.txt") << "outside";
        fs::create_symlink("d/b.png", base + "/site/inner.png");
        fs::create_symlink("../outside/secret.txt", base + "/site/out.txt");
        fs::create_symlink("../outside", base + "/site/out");
        fs::create_symlink(base + "/outside", base + "/site/abs");
        promo::Root r;
        if (!r.Open(base + "/site")) std::abort();
        return r;
    }();
    return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const promo::Root& root = FuzzRoot();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const size_t sp1 = std::min(bytes.find(' '), bytes.size());
    const size_t sp2 = std::min(bytes.find(' ', sp1 + (sp1 < size)), bytes.size());
    const std::string_view method = bytes.substr(0, sp1);
    const std::string_view target =
        bytes.substr(std::min(sp1 + 1, size), sp2 - std::min(sp1 + 1, sp2));
    const std::string_view version = bytes.substr(std::min(sp2 + 1, size));
    const promo::Reply reply = promo::Answer(root, method, target, version);

    if (reply.status == 200) {
        const std::string& base = root.path();
        Check(reply.file.size() > base.size() && reply.file.compare(0, base.size(), base) == 0 &&
              reply.file[base.size()] == '/');
        Check(reply.file.find("/outside") == std::string::npos);
        Check(reply.path.find('\0') == std::string::npos);
        Check(!reply.contentType.empty());
    } else {
        Check(reply.file.empty());
    }
    Check(promo::ErrorBody(reply.status).back() == '\n');

    const std::string line = promo::LogLine(reply);
    Check(!line.empty() && line.back() == '\n' && line.size() < 2048);
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        Check(line[i] >= 0x20 && line[i] < 0x7f);
    }
    return 0;
}
