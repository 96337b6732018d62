#pragma once
// The promotion server's answer to one request, apart from any socket: the library has parsed
// the request line and the head; this decides what the target (as sent, before the library's
// decoding) asks for, which file under the root answers it, and the log line. The server and
// the fuzz target share it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace promo {

// About the longest head a connection may send; a longer one is refused (431).
inline constexpr size_t kMaxHeadBytes = 8192;

// The served folder, resolved once (symlinks included) so every answer can be checked against it.
class Root {
  public:
    // False when `folder` is not an existing directory.
    [[nodiscard]] bool Open(const std::string& folder);
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

struct Reply {
    int status = 400;
    std::string method = "-";  // as sent, for the log ("-" while there is no request line)
    std::string path;          // the decoded path, for the log
    std::string file;          // status 200: the resolved file inside the root
    std::string contentType;   // status 200: from the file's extension
    uint64_t size = 0;         // status 200: the file's size
};

// The answer to `method` for `target` (as sent: percent escapes still in, a query after '?')
// in `version` ("HTTP/1.1"). Only GET and HEAD of regular files under the root are 200; a
// broken escape or a NUL is 400, as is a target that is not a path.
Reply Answer(const Root& root, std::string_view method, std::string_view target,
             std::string_view version);

// An error answer to `method` for `path`.
Reply ErrorReply(int status, std::string method = "-", std::string path = "");

// The short body of an error answer: "404 Not Found\n".
std::string ErrorBody(int status);

// Printable ASCII kept; space, backslash and every other byte as \xNN, at most `limit` bytes of
// `text` shown (then "..."): a path cannot forge log lines or flood the log.
std::string EscapeForLog(std::string_view text, size_t limit = 256);

// "METHOD PATH STATUS\n", escaped: one whole line per request.
std::string LogLine(const Reply& reply);

}  // namespace promo
