#pragma once
// Reading what vekdoc is given: a file or standard input ("-"), never more than the command can
// use, so endless input (/dev/zero, a pipe that never closes) ends with a clear line instead of
// filling the memory.

#include <cstddef>
#include <string>

namespace vekdoc {

// The longest plain document the game reads, and the longest envelope text of one (its salt,
// vector and padding in Base64, with a line break allowed every 64 characters).
size_t MaxDocumentBytes();
size_t MaxEnvelopeBytes();

// Reads all of `name` ("-": standard input) into `out`. False with `why` set (a message naming
// the input, without "vekdoc: ") when it cannot be read, is a folder, or holds more than `limit`
// bytes; reading then stops shortly after `limit` bytes.
bool ReadInput(const std::string& name, size_t limit, std::string& out, std::string& why);

}  // namespace vekdoc
