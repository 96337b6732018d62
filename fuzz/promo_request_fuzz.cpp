// Fuzz target for the promotion server's request handling: each input is the raw bytes a client
// sends, as the server meets them: where the head ends (also when it arrives in two pieces), the
// answer under a small root with symlinks that lead out of it, and the log line. Whatever comes,
// nothing outside the root is answered and the log gets one printable line.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "request.h"

namespace {

void Check(bool holds) {
    if (!holds) __builtin_trap();
}

// <tmp>/site (the root): a.txt, d/b.png, inner.png -> d/b.png, out.txt -> ../outside/secret.txt,
// out -> ../outside, abs -> <tmp>/outside; <tmp>/outside/secret.txt beside it.
const promo::Root& FuzzRoot() {
    static const promo::Root root = [] {
        namespace fs = std::filesystem;
        char pattern[] = "/tmp/promo-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made) std::abort();
        static const std::string base = made;
        fs::create_directories(base + "/site/d");
        fs::create_directories(base + "/outside");
        std::ofstream(base + "/site/a.txt") << "inside";
        std::ofstream(base + "/site/d/b.png") << "PNG";
        std::ofstream(base + "/outside/secret.txt") << "outside";
        fs::create_symlink("d/b.png", base + "/site/inner.png");
        fs::create_symlink("../outside/secret.txt", base + "/site/out.txt");
        fs::create_symlink("../outside", base + "/site/out");
        fs::create_symlink(base + "/outside", base + "/site/abs");
        std::atexit([] { std::filesystem::remove_all(base); });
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

    // The end of the head does not depend on how the bytes were split.
    const size_t end = promo::HeadLength(bytes);
    Check(end <= size);
    const size_t split = size == 0 ? 0 : data[0] % (size + 1);
    if (promo::HeadLength(bytes.substr(0, split)) == 0) {
        Check(promo::HeadLength(bytes, split) == end);
    }

    const bool complete = end > 0 && end <= promo::kMaxHeadBytes;
    const promo::Reply reply =
        complete ? promo::Answer(root, bytes.substr(0, end)) : promo::Answer(root, bytes, true);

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
    Check(reply.head.rfind("HTTP/1.1 " + std::to_string(reply.status) + " ", 0) == 0);
    Check(reply.head.find("\r\n\r\n") != std::string::npos);

    const std::string line = promo::LogLine(reply);
    Check(!line.empty() && line.back() == '\n' && line.size() < 2048);
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        Check(line[i] >= 0x20 && line[i] < 0x7f);
    }
    return 0;
}
