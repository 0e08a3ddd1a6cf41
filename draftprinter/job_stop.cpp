#include "job_stop.h"

#include <algorithm>

#include "win32/error.h"

namespace tvdraft {

JobStop::JobStop() : event_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
  if (!event_) winlib::ThrowLastError("Cannot create the job's stop event");
}

void JobStop::Request(DWORD graceMs) {
  const ULONGLONG deadline = GetTickCount64() + graceMs;
  ULONGLONG current = deadline_.load();
  // A second request never extends the first one's grace.
  while (deadline < current && !deadline_.compare_exchange_weak(current, deadline)) {
  }
  SetEvent(event_.get());
}

bool JobStop::Due() const { return GetTickCount64() >= deadline_.load(); }

void JobStop::Check() const {
  if (Due()) throw JobStopped();
}

void JobStop::Pause(int32_t ms) const {
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(std::max(ms, 0));
  for (;;) {
    Check();
    const ULONGLONG now = GetTickCount64();
    if (now >= end) return;
    const ULONGLONG deadline = deadline_.load();
    const ULONGLONG until = std::min(end, deadline);
    if (until <= now) continue;  // the grace ended just now: the check throws
    // Before a stop is asked for, the event cuts the wait short; after, the deadline does.
    if (deadline == kNever) {
      WaitForSingleObject(event_.get(), static_cast<DWORD>(until - now));
    } else {
      Sleep(static_cast<DWORD>(until - now));
    }
  }
}

}  // namespace tvdraft
