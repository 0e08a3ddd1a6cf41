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
};

// Percent (0..100) and a status text; answering false cancels the download.
using DownloadProgress = std::function<bool(int percent, std::string_view text)>;

enum class DownloadResult {
  Fetched,
  Failed,     // network, HTTP status (4xx, 5xx) or file error; error says which
  Cancelled,  // the callback answered false; the partial file is gone
};

struct DownloadOutcome {
  DownloadResult result = DownloadResult::Failed;
  std::string error;  // empty when fetched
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
