#pragma once
// The media threads' watchdogs on the helper form's timers: after a cancel the web media driver
// enables the watchdog of the running thread; when its timer ticks before the thread has ended,
// the thread is abandoned (its wait ends, the thread runs on to its own end), never killed.
#include "forms/windows/image_list_pool_win.h"
#include "media/media_win.h"

namespace pkw {

// Connects the two; a null pool disconnects them (before the helper form goes).
void UseHelperFormWatchdogs(WinMedia& media, forms::TImageListPool* pool);

}  // namespace pkw
