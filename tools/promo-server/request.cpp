/*
 * Decides the answer to one request from its method, target and version, using the file system but
 * no socket. Answer checks the request in a fixed order and returns at the first failure, so the
 * order settles which status a doubly wrong request gets. A target loses its query, is decoded
 * once, and is then resolved against the Root, which must have been opened before. The log helpers
 * take the resulting Reply, so its method and path are filled in as soon as they are known, even
 * for errors.
 */
#include "request.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <memory>

namespace promo {
namespace {

std::string_view Reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 431:
            return "Request Header Fields Too Large";
        case 505:
            return "HTTP Version Not Supported";
        default:
            return "Error";
    }
}

// The dot must come after the last slash, so "/a.b/c" has no extension and gets the fallback type.
// Case is folded by hand for ASCII only, independent of locale: "/A.PNG" matches ".png".
std::string_view ContentType(std::string_view file) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kTypes{{
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".xml", "application/xml"},
        {".txt", "text/plain"},
        {".json", "application/json"},
        {".html", "text/html"},
        {".htm", "text/html"},
    }};
    const size_t slash = file.rfind('/');
    const size_t dot = file.rfind('.');
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
        std::string ext(file.substr(dot));
        for (char& c : ext) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        for (const auto& [suffix, type] : kTypes)
            if (ext == suffix) return type;
    }
    return "application/octet-stream";
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decodes a path; false on a broken escape or a NUL (a NUL would cut the file name
// the system sees but not the name the content type is taken from).
bool DecodePath(std::string_view raw, std::string& out) {
    out.clear();
    for (size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '%') {
            // Both digits must be present: "%41" has size 3, so 2 >= 3 is false and it decodes to
            // 'A', while "%4" is refused.
            if (i + 2 >= raw.size()) return false;
            const int hi = HexValue(raw[i + 1]);
            const int lo = HexValue(raw[i + 2]);
            if (hi < 0 || lo < 0) return false;
            c = static_cast<char>(hi * 16 + lo);
            // Skips the two digits, so decoded text is not decoded again: "%2541" becomes "%41".
            i += 2;
        }
        if (c == '\0') return false;
        out += c;
    }
    return true;
}

void ErrorHead(Reply& reply, int status) {
    reply.status = status;
}

// The file `path` names under the root, symlinks resolved, or "" when it is missing, not a
// regular file, or resolves outside the root.
std::string ResolveInside(const Root& root, const std::string& path) {
    const std::string candidate = root.path() + path;
    std::unique_ptr<char, decltype(&std::free)> real(realpath(candidate.c_str(), nullptr),
                                                     &std::free);
    if (!real) return "";
    const std::string_view resolved(real.get());
    const std::string& base = root.path();
    // The separator test keeps siblings out: with base "/srv/www", "/srv/www2/a" shares the prefix
    // but has '2' where '/' is needed. A base of "/" already ends in its separator. The size test
    // excludes the root itself.
    const bool inside = resolved.size() > base.size() &&
                        resolved.compare(0, base.size(), base) == 0 &&
                        (base == "/" || resolved[base.size()] == '/');
    if (!inside) return "";
    struct stat st {};
    if (stat(real.get(), &st) != 0 || !S_ISREG(st.st_mode)) return "";
    return std::string(resolved);
}

}  // namespace

// The server builds a status line from this text by dropping its last character, so it must end in
// exactly one newline.
std::string ErrorBody(int status) {
    return std::to_string(status) + " " + std::string(Reason(status)) + "\n";
}

Reply ErrorReply(int status, std::string method, std::string path) {
    Reply reply;
    reply.method = std::move(method);
    reply.path = std::move(path);
    ErrorHead(reply, status);
    return reply;
}

// The stored path changes only on success, and has no trailing slash unless it is "/";
// ResolveInside relies on that form.
bool Root::Open(const std::string& folder) {
    std::unique_ptr<char, decltype(&std::free)> real(realpath(folder.c_str(), nullptr), &std::free);
    struct stat st {};
    if (!real || stat(real.get(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    path_ = real.get();
    if (path_.size() > 1 && path_.back() == '/') path_.pop_back();
    return true;
}

Reply Answer(const Root& root, std::string_view method, std::string_view target,
             std::string_view version) {
    Reply reply;
    if (method.empty()) {
        ErrorHead(reply, 400);
        return reply;
    }
    for (char c : method) {
        if (c < 'A' || c > 'Z') {
            ErrorHead(reply, 400);
            return reply;
        }
    }
    reply.method = std::string(method);
    // Cut before decoding, so an escaped "%3F" stays part of the file name instead of starting a
    // query.
    const std::string_view query = target.substr(0, target.find_first_of("?#"));
    reply.path = std::string(query);
    if (version.size() != 8 || version.substr(0, 5) != "HTTP/") {
        ErrorHead(reply, 400);
        return reply;
    }
    // A well-formed prefix with another version is 505, as for "HTTP/2.0"; a wrong length such as
    // "HTTP/11" was already 400.
    if (version.substr(5) != "1.1" && version.substr(5) != "1.0") {
        ErrorHead(reply, 505);
        return reply;
    }
    std::string path;
    if (query.empty() || query[0] != '/' || !DecodePath(query, path)) {
        ErrorHead(reply, 400);
        return reply;
    }
    reply.path = path;
    // Tested after the path, so a POST with a broken escape gets 400, not 405.
    if (method != "GET" && method != "HEAD") {
        ErrorHead(reply, 405);
        return reply;
    }
    const std::string file = ResolveInside(root, path);
    struct stat st {};
    if (file.empty() || stat(file.c_str(), &st) != 0) {
        ErrorHead(reply, 404);
        return reply;
    }
    reply.status = 200;
    reply.file = file;
    // The type follows the name that was asked for, which is the name served.
    reply.contentType = std::string(ContentType(path));
    reply.size = static_cast<uint64_t>(st.st_size);
    return reply;
}

std::string EscapeForLog(std::string_view text, size_t limit) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    const size_t shown = text.size() < limit ? text.size() : limit;
    out.reserve(shown + 8);
    for (size_t i = 0; i < shown; ++i) {
        // Unsigned, so bytes from 0x80 up give a valid index into kHex after the shift.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c > 0x20 && c < 0x7f && c != '\\') {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    // The limit counts input bytes; each may grow to four characters, so the output can be longer
    // than the limit.
    if (shown < text.size()) out += "...";
    return out;
}

std::string LogLine(const Reply& reply) {
    std::string line = EscapeForLog(reply.method, 16);
    line += ' ';
    line += reply.path.empty() ? std::string("-") : EscapeForLog(reply.path);
    line += ' ';
    line += std::to_string(reply.status);
    line += '\n';
    return line;
}

}  // namespace promo
