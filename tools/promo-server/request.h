#pragma once
// The promotion server's handling of one request head, apart from any socket: what the bytes
// ask for, which file under the root answers it, the response head and the log line. The server
// and the fuzz target share it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace promo {

// A head longer than this is refused (431) before its end is seen.
inline constexpr size_t kMaxHeadBytes = 8192;

// Where the head ends in `bytes` (the offset past its blank line), or 0 while it has not ended.
// Bytes before `from` are known not to end it, so a head that comes a byte at a time is looked
// at once, not once per byte.
size_t HeadLength(std::string_view bytes, size_t from = 0);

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
    bool sendBody = false;     // GET of a file or an error body; not HEAD
    std::string head;          // the response head, then the error body when there is one
};

// The answer to a complete head (`head` ends with its blank line) or, with `tooLong`, to one
// that went past kMaxHeadBytes.
Reply Answer(const Root& root, std::string_view head, bool tooLong = false);

// An error answer (head and a short body) to `method` for `path`.
Reply ErrorReply(int status, std::string method = "-", std::string path = "");

// Printable ASCII kept; space, backslash and every other byte as \xNN, at most `limit` bytes of
// `text` shown (then "..."): a path cannot forge log lines or flood the log.
std::string EscapeForLog(std::string_view text, size_t limit = 256);

// "METHOD PATH STATUS\n", escaped: one whole line per request.
std::string LogLine(const Reply& reply);

}  // namespace promo
