#pragma once
// The Media seam on Windows: the media threads, their watchdogs and the retry dialogs.
//
// Watchdogs: after a cancel the driver enables the watchdog of the running thread. The timers
// themselves belong to the helper form, which installs them with SetWatchdogTimers; when one
// fires it calls WatchdogExpired, which ends the thread's wait (its done flag is set, the thread
// is abandoned to end on its own, never terminated). Without timers installed a cancelled
// thread is waited for until it stops at its next progress report.
#include <functional>

#include "media/media_threads_win.h"
#include "seams/host.h"
#include "web/downloads_win.h"

namespace pkw {

class WinMedia : public IMedia {
 public:
  // The threads' and dialogs' texts come from messages, which must outlive the media.
  WinMedia(IHost& host, WebDownloads& downloads, const MessageState& messages)
      : host_(host), downloads_(downloads), messages_(messages) {}

  std::unique_ptr<IMediaThread> StartGrabMedia(const GrabMediaRequest& request) override;
  std::unique_ptr<IMediaThread> StartExtractMedia(const ExtractMediaRequest& request) override;
  std::unique_ptr<IMediaThread> StartCopyMedia(const CopyMediaRequest& request) override;
  std::unique_ptr<IMediaThread> StartDirectExtract(const DirectExtractRequest& request) override;
  void EnableWatchdog(MediaWatchdog watchdog, IMediaThread& thread) override;
  void DisableWatchdog(MediaWatchdog watchdog) override;
  bool SystemDownloadAvailable() override { return downloads_.SystemDownloadAvailable(); }
  bool MoveFolderTree(std::string_view source, std::string_view target, bool move) override;
  std::vector<std::string> Subfolders(std::string_view folder) override;
  bool AskRetryWithProxy(std::uintptr_t owner, ProxySettings& proxy) override;
  bool AskRetryDownload(std::uintptr_t owner, bool& resume) override;
  bool AskRetryExtract(std::uintptr_t owner, bool& freshCopy) override;

  // Starts (enable true) or stops the helper form's timer of the watchdog.
  using WatchdogTimers = std::function<void(MediaWatchdog watchdog, bool enable)>;
  void SetWatchdogTimers(WatchdogTimers timers) { timers_ = std::move(timers); }
  // The timer of the watchdog fired: the watched thread is abandoned.
  void WatchdogExpired(MediaWatchdog watchdog);
  // The time-out of the two retry dialogs that decide by themselves (tests shorten it).
  void SetRetryTimeout(unsigned milliseconds) { retryTimeoutMs_ = milliseconds; }

 private:
  IHost& host_;
  WebDownloads& downloads_;
  const MessageState& messages_;
  WatchdogTimers timers_;
  WinMediaThread* watched_[3] = {};
  unsigned retryTimeoutMs_ = 0;
};

}  // namespace pkw
