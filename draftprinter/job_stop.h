#pragma once
// Ending the program within a bound while a job prints (at log-off): the job goes on for the
// bound, then its pauses and sends stop where they are, whatever the definition or the printer
// would have it wait.
#include <windows.h>

#include "win32/handle.h"

#include <atomic>
#include <cstdint>
#include <stdexcept>

namespace tvdraft {

// Thrown inside a job that the end of the program stops.
class JobStopped : public std::runtime_error {
 public:
  JobStopped() : std::runtime_error("The job was stopped: the program is ending") {}
};

class JobStop {
 public:
  // How long a job's blocking step may wait before it looks at the stop again.
  static constexpr DWORD kSliceMs = 100;

  JobStop();

  // The running job may go on for `graceMs`, then it stops. Any thread.
  void Request(DWORD graceMs);
  // True once the grace is over.
  bool Due() const;
  // Throws JobStopped once the grace is over.
  void Check() const;
  // Waits `ms` (nothing when 0 or less), ending early with JobStopped once the grace is over.
  void Pause(int32_t ms) const;

 private:
  static constexpr ULONGLONG kNever = ~0ull;
  winlib::unique_handle event_;  // set by Request: a pause then waits no longer than the grace
  std::atomic<ULONGLONG> deadline_{kNever};
};

}  // namespace tvdraft
