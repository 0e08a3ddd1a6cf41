#pragma once
// The first bytes of a zlib stream (a deflate body in its two-byte header and Adler-32 trailer),
// for readers that need only a file's start, such as a compressed Flash movie's header. A whole
// inflate library is tens of kilobytes in a program; this decodes bit by bit and stops as soon
// as the next byte would pass the limit, so it suits a few dozen bytes, not a whole file.
#include <cstddef>
#include <string>
#include <string_view>

namespace winlib {

enum class InflateStatus {
  Ok,       // out holds min(limit, what the stream makes) bytes, fewer when the input ends first
  Damaged,  // the stream breaks a rule of the format before that (its check value included)
};

// Decodes up to `limit` bytes into `out`. Everything the stream says before the byte past the
// limit is checked: a header, a block's code tables or a match's distance that the format
// refuses is Damaged even when no byte of it would be kept. The check value is compared when
// the stream ends within the limit. A dictionary the stream names is refused (Damaged).
InflateStatus InflatePrefix(std::string_view stream, size_t limit, std::string& out);

}  // namespace winlib
