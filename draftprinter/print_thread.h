#pragma once
// The one print thread: a first-in first-out queue of job texts, printed in order.
#include <windows.h>

#include <string>

#include "job_queue.h"
#include "job_stop.h"
#include "win32/thread.h"
#include "win32_event.h"

namespace tvdraft {

// What the print thread asks of the program. ShowMainDlg and ShutdownMainDlg run on the
// main thread (the thread waits for them); PrintDraft runs on the print thread and ends
// early, throwing, when `stop` says the program is ending.
class IPrintHost {
 public:
  virtual ~IPrintHost() = default;
  virtual void ShowMainDlg() = 0;
  virtual void ShutdownMainDlg() = 0;
  virtual void PrintDraft(const std::string& path, const JobStop& stop) = 0;
};

class TPrintThread : public winlib::Thread {
 public:
  // Stop without a bound: the job being printed completes, however long it takes while its
  // output takes bytes (an output that takes none fails the job by its own limits).
  static constexpr DWORD kNoBound = INFINITE;

  explicit TPrintThread(IPrintHost& host);
  // Stops the thread as Stop() does.
  ~TPrintThread() override;

  // Called on the main thread; wakes the print thread. False, with nothing queued, once a
  // shutdown job has been queued: the program ends before it would reach this one.
  bool Enqueue(const std::string& job);
  // Asks the thread to end and waits for it, serving its calls to the main thread meanwhile:
  // the job being printed completes, or is stopped where it is once `boundMs` have passed;
  // queued jobs are dropped.
  void Stop(DWORD boundMs = kNoBound);

 protected:
  void Execute() override;

 private:
  bool Running() const;
  void RunJob(const std::string& job);

  IPrintHost& host_;
  JobQueue FQueue;
  TseWin32Event FEvent;
  JobStop FJobStop;
  bool stopped_ = false;
};

}  // namespace tvdraft
