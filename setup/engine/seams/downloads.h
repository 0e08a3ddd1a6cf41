#pragma once
// Web media as the engine reaches it: one URL fetched into one file, with progress and cancel.
// The media threads that fetch, extract and copy media blocks build on this.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace pkw {

struct DownloadRequest {
  // http:// or https://, optionally with "user:password@" before the host.
  std::string url;
  std::string fileName;
  // An HTTP proxy for the fallback client; empty: the user's own proxy settings.
  std::string proxy;
  std::string proxyPort;
  std::string proxyUser;
  std::string proxyPassword;
  // Continue a partial fileName instead of fetching it from the start.
  bool resume = false;
  // A window that gets WM_NULL after every report the callback accepted (0: none), so that a
  // dialog waiting in its message loop looks at the progress variables again.
  std::uintptr_t wakeWindow = 0;
  // Bounds that fail a download: a file larger than maxSize (0: none); fewer than stallBytes
  // arriving in any stallSeconds (0: no check); more than timeLimitSeconds in all (0: none).
  uint64_t maxSize = 0;
  unsigned stallSeconds = 60;
  uint64_t stallBytes = 4096;
  unsigned timeLimitSeconds = 0;
};

// Redirects followed for one download; one more fails it (a redirect loop never ends).
inline constexpr int kMaxRedirects = 10;

// Percent (0..100) and a status text; answering false cancels the download.
using DownloadProgress = std::function<bool(int percent, std::string_view text)>;

enum class DownloadResult {
  Fetched,
  Failed,     // network, HTTP status (4xx, 5xx) or file error; error says which
  Cancelled,  // the callback answered false; the partial file is gone
};

struct DownloadOutcome {
  DownloadResult result = DownloadResult::Failed;
  std::string error;     // empty when fetched
  std::string finalUrl;  // where the body came from, after redirects ('' when nothing came)
  bool Fetched() const { return result == DownloadResult::Fetched; }
};

class IDownloads {
 public:
  virtual ~IDownloads() = default;
  // Runs on the download thread. The system's URL download functions are used while they can
  // be bound; a failure through them is final for this call (the caller decides on a retry).
  virtual DownloadOutcome DownloadFile(const DownloadRequest& request, const DownloadProgress& progress) = 0;
};

}  // namespace pkw
