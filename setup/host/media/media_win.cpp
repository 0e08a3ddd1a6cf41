/*
 * Forwards the Media seam on Windows to the free media-thread starters, the folder helpers and the
 * retry dialogs. It passes along the host's dialogs and the shared message texts. Watchdogs are
 * kept as one raw thread pointer per watchdog slot. Enabling stores the thread and starts the
 * helper form's timer, disabling stops the timer before clearing the slot, and expiry stops the
 * timer and abandons whatever thread the slot still holds.
 */
#include "media/media_win.h"

#include <windows.h>

#include "core/path_text.h"
#include "media/media_files_win.h"
#include "system/file_utils_win.h"
#include "media/retry_dialogs_win.h"

namespace pkw {

namespace {

HWND Owner(std::uintptr_t owner) { return reinterpret_cast<HWND>(owner); }

}  // namespace

std::unique_ptr<IMediaThread> WinMedia::StartGrabMedia(const GrabMediaRequest& request) {
  return pkw::StartGrabMedia(host_.Dialogs(), messages_, downloads_, request);
}
std::unique_ptr<IMediaThread> WinMedia::StartExtractMedia(const ExtractMediaRequest& request) {
  return pkw::StartExtractMedia(host_.Dialogs(), messages_, request);
}
std::unique_ptr<IMediaThread> WinMedia::StartCopyMedia(const CopyMediaRequest& request) {
  return pkw::StartCopyMedia(host_.Dialogs(), messages_, request);
}
std::unique_ptr<IMediaThread> WinMedia::StartDirectExtract(const DirectExtractRequest& request) {
  return pkw::StartDirectExtract(host_.Dialogs(), messages_, request);
}

void WinMedia::EnableWatchdog(MediaWatchdog watchdog, IMediaThread& thread) {
  // The dynamic_cast yields null for a thread that is not a WinMediaThread, and WatchdogExpired
  // then abandons nothing. The slot is indexed by the enum's value, which must stay below the 3
  // entries of watched_.
  watched_[static_cast<int>(watchdog)] = dynamic_cast<WinMediaThread*>(&thread);
  if (timers_) timers_(watchdog, true);
}

void WinMedia::DisableWatchdog(MediaWatchdog watchdog) {
  if (timers_) timers_(watchdog, false);
  watched_[static_cast<int>(watchdog)] = nullptr;
}

void WinMedia::WatchdogExpired(MediaWatchdog watchdog) {
  if (timers_) timers_(watchdog, false);
  // The slot is not cleared here, so DisableWatchdog is still what forgets the thread.
  if (WinMediaThread* thread = watched_[static_cast<int>(watchdog)]) thread->Abandon();
}

bool WinMedia::MoveFolderTree(std::string_view source, std::string_view target, bool move) {
  return pkw::MoveFolderTree(source, target, move);
}

std::vector<std::string> WinMedia::Subfolders(std::string_view folder) {
  const winlib::TStringList paths = ListSubFolders(folder, false);
  std::vector<std::string> names;
  // Each listed path is cut to its last name part, so only the subfolder names reach the caller.
  for (int n = 0; n < paths.Count(); ++n) names.emplace_back(ExtractFileNamePart(paths[n]));
  return names;
}

bool WinMedia::AskRetryWithProxy(std::uintptr_t owner, ProxySettings& proxy) {
  return ShowProxyDialog(Owner(owner), messages_, proxy);
}
bool WinMedia::AskRetryDownload(std::uintptr_t owner, bool& resume) {
  // retryTimeoutMs_ starts at 0, which the dialog function turns into its default time-out.
  return ShowProxyExDialog(Owner(owner), messages_, resume, retryTimeoutMs_);
}
bool WinMedia::AskRetryExtract(std::uintptr_t owner, bool& freshCopy) {
  return ShowExtractDialog(Owner(owner), messages_, freshCopy, retryTimeoutMs_);
}

}  // namespace pkw
