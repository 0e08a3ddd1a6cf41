#pragma once
// A second instance hands its command line to the running one and ends.
#include <windows.h>

#include <string>

namespace tvdraft {

// The exit code of a second instance that could not hand its job over: no running instance
// showed its server window, or took the job, within the waits below.
inline constexpr int kExitJobNotHandedOver = 1;

enum class Forwarded {
  HandedOver,     // the running instance answered that it took the job
  NotHandedOver,  // no window within the wait, no answer within the wait, or the job refused
  InstanceEnded,  // the running instance ended meanwhile: this one now owns the mutex
};

// Sends `job` (the joined arguments) to the running instance's server window. When that
// instance is still starting, or ending, waits up to `windowWaitMs` for its window to appear
// or for `mutex` (the single-instance mutex, not owned by the caller) to be given up, then up
// to `answerWaitMs` for the instance to take the job. An instance that answers that it is ending
// is given `windowWaitMs` more to give the mutex up.
Forwarded ForwardJob(const std::string& job, HANDLE mutex, unsigned windowWaitMs, unsigned answerWaitMs);

}  // namespace tvdraft
