/*
 * Loads a file or standard input into memory in chunks of up to 64 KiB, under a byte limit the
 * caller passes in. The envelope limit is computed from the plain document limit, so the two move
 * together.
 */
#include "input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ads/config/config_document.h"

namespace vekdoc {

size_t MaxDocumentBytes() {
    return ads::kMaxDocumentBytes;
}

size_t MaxEnvelopeBytes() {
    // Salt and vector (32 bytes each) before the cipher text, which pads to whole 32-byte blocks.
    const size_t binary = 64 + (MaxDocumentBytes() / 32 + 1) * 32;
    // With a document limit of 100 bytes, binary is 64 + 4 * 32 = 192, base64 is 256, and five
    // line breaks bring the result to 266.
    const size_t base64 = (binary + 2) / 3 * 4;
    return base64 + 2 * (base64 / 64 + 1);  // CR LF every 64 characters and at the end
}

bool ReadInput(const std::string& name, size_t limit, std::string& out, std::string& why) {
    out.clear();
    const bool standardInput = name == "-";
    const std::string shown = standardInput ? "standard input" : name;
    const int fd = standardInput ? STDIN_FILENO : ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = "cannot read " + shown + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    bool ok = true;
    // Opening a folder read-only succeeds, so it has to be caught here; if fstat itself fails, the
    // read below decides.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        why = "cannot read " + shown + ": it is a folder, not a file";
        ok = false;
    }
    char buf[1 << 16];
    while (ok) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = "cannot read " + shown + ": " + std::strerror(errno);
            ok = false;
        } else if (n == 0) {
            break;
        } else if (out.size() + static_cast<size_t>(n) > limit) {
            // Tested before the append, so `out` never grows past `limit`, while input of exactly
            // `limit` bytes still passes.
            why = shown + " is too large: more than " + std::to_string(limit) + " bytes";
            ok = false;
        } else {
            out.append(buf, static_cast<size_t>(n));
        }
    }
    if (!standardInput) ::close(fd);
    // Earlier chunks may already be stored when a later read fails, so partial text is dropped.
    if (!ok) out.clear();
    return ok;
}

}  // namespace vekdoc
