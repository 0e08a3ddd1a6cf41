#pragma once
// What both download clients share without touching the network: the credentials in a URL,
// the resume offset, and the percentage and status texts their progress reports carry.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/message_state.h"

namespace pkw {

struct UrlCredentials {
  std::string user;
  std::string password;
};
// Takes "user:password@" out of an http:// or https:// URL (scheme compared without regard to
// case) and answers it; other URLs stay as they are. Without ":" the whole part is the user.
UrlCredentials SplitUrlCredentials(std::string& url);

// Where a resumed download continues: 2048 bytes before the end of the partial file, so that
// a damaged tail is fetched again; 0 (from the start) without resume or for a smaller file.
uint64_t ResumeOffset(bool resume, uint64_t partialSize);

// The first byte of a Content-Range value "bytes <first>-<last>/<total>"; none when the value
// does not have that form.
std::optional<uint64_t> ContentRangeStart(std::string_view value);

// The text of a failed download for an HTTP status of 400 or above.
std::string HttpStatusError(unsigned status, std::string_view reason);

// The percentage of one download's reports: position of max, plus one so that a started
// download never shows 0; without a known max it counts up from the last one, 100 wrapping to
// 0, so that the bar keeps moving. Never above 100.
class ProgressPercent {
 public:
  int Next(uint64_t position, uint64_t max);

 private:
  int last_ = 0;
};

// The bounds of DownloadRequest over one transfer. Check is called with the bytes received
// so far and a clock in milliseconds; it answers why the transfer must stop, '' while it may go
// on.
class TransferBounds {
 public:
  TransferBounds(uint64_t maxSize, unsigned stallSeconds, uint64_t stallBytes, unsigned timeLimitSeconds,
                 uint64_t startMs);
  std::string Check(uint64_t received, uint64_t nowMs);
  // An announced size already past maxSize.
  std::string CheckAnnounced(uint64_t size) const;

 private:
  uint64_t maxSize_;
  uint64_t stallMs_;
  uint64_t stallBytes_;
  uint64_t limitMs_;
  uint64_t startMs_;
  uint64_t windowStartMs_;
  uint64_t windowStartBytes_ = 0;
};

// The URL moniker's bind states 0..33; a higher number counts as 0.
inline constexpr int kBindStatusRedirecting = 3;
inline constexpr int kBindStatusDownloadingData = 5;
inline constexpr int kBindStatusEndDownloadData = 6;
inline constexpr int kBindStatusCacheFileNameAvailable = 14;
inline constexpr int kBindStatusLast = 33;

// The status text of a system download report: the setup message of the bind state with the
// report's own text after it; while data is transferring, the bytes received (and the
// percentage when the size is known) instead.
std::string BindStatusText(const MessageState& messages, int status, std::string_view extra, uint64_t position,
                           uint64_t max, int percent);
// The text of a fallback client report: bytes received, and the percentage when the size is
// known (expected not 0).
std::string BytesReceivedText(const MessageState& messages, uint64_t received, uint64_t expected, int percent);

}  // namespace pkw
