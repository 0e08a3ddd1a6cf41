#pragma once
// The one print thread: a first-in first-out queue of job texts, printed in order.
#include <windows.h>

#include <deque>
#include <memory>
#include <string>

#include "job_stop.h"
#include "portable/threads.h"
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
  // A job running when the program ends may finish within this, else it is cut short, so
  // that the program ends within two seconds whatever the job.
  static constexpr DWORD kStopGraceMs = 1000;

  explicit TPrintThread(IPrintHost& host);
  // Stops the thread as Stop does.
  ~TPrintThread() override;

  // Called on the main thread; wakes the print thread.
  void Enqueue(const std::string& job);
  // Asks the thread to end and waits for it, serving its calls to the main thread meanwhile:
  // a job being printed is finished when it can be within kStopGraceMs, else stopped where
  // it is; queued jobs are dropped.
  void Stop();

 protected:
  void Execute() override;

 private:
  bool Running() const;
  void RunJob(const std::string& job);

  IPrintHost& host_;
  std::deque<std::string> FQueue;
  TseWin32Event FEvent;
  JobStop FJobStop;
  winlib::Lock FLock;
  bool stopped_ = false;
};

}  // namespace tvdraft
