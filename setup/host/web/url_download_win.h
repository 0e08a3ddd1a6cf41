#pragma once
// A download through urlmon's URLDownloadToCacheFileA with our own bind-status callback: the
// file comes into the URL cache and is copied to its target once complete. urlmon reports an
// HTTP error status (404, 500…) as success, so the callback reads the status in
// IHttpNegotiate::OnResponse and a status of 400 or above fails the download.
#include <string>

#include "core/message_state.h"
#include "seams/downloads.h"

namespace pkw {

struct UrlDownloadOutcome {
  bool available = true;  // false: urlmon's download functions are missing
  DownloadOutcome outcome;
  std::string cacheFile;  // the URL-cache copy of the file, when one was named
};

// Progress texts come from messages.
UrlDownloadOutcome UrlMonDownload(const DownloadRequest& request, const DownloadProgress& progress,
                                  const MessageState& messages);

// Removes the URL's entry from the URL cache and the cache file itself.
void DeleteCacheCopy(const std::string& url, const std::string& cacheFile);

}  // namespace pkw
