#include "startup/media_watchdogs_win.h"

#include <memory>

namespace pkw {

namespace {
media::MediaThread ThreadOf(MediaWatchdog watchdog) {
  switch (watchdog) {
    case MediaWatchdog::Extraction:
      return media::MediaThread::Extraction;
    case MediaWatchdog::Download:
      return media::MediaThread::Download;
    case MediaWatchdog::Copy:
      break;
  }
  return media::MediaThread::MediaCopy;
}

MediaWatchdog WatchdogOf(media::MediaThread thread) {
  switch (thread) {
    case media::MediaThread::Extraction:
      return MediaWatchdog::Extraction;
    case media::MediaThread::Download:
      return MediaWatchdog::Download;
    case media::MediaThread::MediaCopy:
      break;
  }
  return MediaWatchdog::Copy;
}
}  // namespace

void UseHelperFormWatchdogs(WinMedia& media, forms::TImageListPool* pool) {
  if (!pool) {
    media.SetWatchdogTimers(nullptr);
    return;
  }
  // The timer's worker handle only carries the tick: the thread itself is abandoned by the media
  // seam, which knows which one it watches.
  media.SetWatchdogTimers([pool](MediaWatchdog watchdog, bool enable) {
    if (enable)
      pool->EnableWatchdog(ThreadOf(watchdog), std::make_shared<media::MediaWorker>());
    else
      pool->DisableWatchdog(ThreadOf(watchdog));
  });
  pool->OnAbandoned([&media](media::MediaThread thread) { media.WatchdogExpired(WatchdogOf(thread)); });
}

}  // namespace pkw
