#pragma once
// The one print thread: a first-in first-out queue of job texts, printed in order.
#include <windows.h>

#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "win32/thread.h"
#include "win32_event.h"

namespace tvdraft {

// What the print thread asks of the program. ShowMainDlg and ShutdownMainDlg run on the
// main thread (the thread waits for them); PrintDraft runs on the print thread.
class IPrintHost {
 public:
  virtual ~IPrintHost() = default;
  virtual void ShowMainDlg() = 0;
  virtual void ShutdownMainDlg() = 0;
  virtual void PrintDraft(const std::string& path) = 0;
};

class TPrintThread : public winlib::Thread {
 public:
  explicit TPrintThread(IPrintHost& host);
  // Stops the thread: a job being printed is finished, queued jobs are dropped.
  ~TPrintThread() override;

  // Called on the main thread; wakes the print thread.
  void Enqueue(const std::string& job);
  // Asks the thread to end and waits for it, serving its calls to the main thread meanwhile.
  void Stop();

 protected:
  void Execute() override;

 private:
  bool Running() const;
  void RunJob(const std::string& job);

  IPrintHost& host_;
  std::deque<std::string> FQueue;
  TseWin32Event FEvent;
  std::mutex FLock;
  bool stopped_ = false;
};

}  // namespace tvdraft
