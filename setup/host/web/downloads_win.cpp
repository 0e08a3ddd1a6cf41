/*
 * Chooses per call between the urlmon download and the WinINet client, falling back to the second
 * once the first reports it cannot run. The flag and the last cache file name are shared under
 * lock_, which is not held while either download runs.
 */
#include "web/downloads_win.h"

#include <windows.h>

#include "web/http_client_win.h"
#include "web/url_download_win.h"

namespace pkw {

DownloadOutcome WebDownloads::DownloadFile(const DownloadRequest& request, const DownloadProgress& progress) {
  std::string lastCacheFile;
  bool system;
  {
    // Both values are copied under the lock and the lock is released, so the download itself runs
    // unlocked.
    winlib::LockGuard guard(lock_);
    system = systemDownloadAvailable_;
    lastCacheFile = cacheFileName_;
  }
  if (system) {
    // A fresh download must not be served from what the last one left in the cache.
    if (!request.resume && !lastCacheFile.empty()) DeleteFileA(lastCacheFile.c_str());
    UrlDownloadOutcome fetched = UrlMonDownload(request, progress, messages_);
    winlib::LockGuard guard(lock_);
    if (fetched.available) {
      if (!fetched.cacheFile.empty()) cacheFileName_ = fetched.cacheFile;
      return fetched.outcome;
    }
    // The system client could not be used, so this and every later call go straight to WinINet.
    systemDownloadAvailable_ = false;
  }
  return HttpClientDownload(request, progress, messages_);
}

bool WebDownloads::SystemDownloadAvailable() const {
  winlib::LockGuard guard(lock_);
  return systemDownloadAvailable_;
}

std::string WebDownloads::CacheFileName() const {
  winlib::LockGuard guard(lock_);
  return cacheFileName_;
}

}  // namespace pkw
