#include "print_thread.h"

#include <optional>

#include "job.h"
#include "win32/application.h"

namespace tvdraft {

namespace {
constexpr uint32_t kIdleWaitMs = 60000;
}

TPrintThread::TPrintThread(IPrintHost& host) : host_(host), FEvent("", true, false) { Start(); }

TPrintThread::~TPrintThread() { Stop(); }

void TPrintThread::Stop(DWORD boundMs) {
  if (stopped_) return;
  stopped_ = true;
  Terminate();
  FEvent.SetState(true);  // wake a waiting thread at once
  if (boundMs != kNoBound) FJobStop.Request(boundMs);
  WaitFor();
}

bool TPrintThread::Enqueue(const std::string& job) {
  if (!FQueue.Push(job)) return false;
  // Signalled after the push: a drain that began before it either took the job or is
  // followed by another wake-up, so no job waits for the idle time-out.
  FEvent.SetState(true);
  return true;
}

bool TPrintThread::Running() const { return !Terminated() && !winlib::Application::Terminated(); }

void TPrintThread::Execute() {
  while (Running()) {
    FEvent.WaitFor(kIdleWaitMs);
    // Reset before draining: a job queued from now on is either taken below or signals again.
    FEvent.SetState(false);
    while (Running()) {
      std::optional<std::string> job = FQueue.Take();
      if (!job) break;
      RunJob(*job);
    }
  }
}

void TPrintThread::RunJob(const std::string& job) {
  try {
    switch (ClassifyJob(job)) {
      case JobKind::ShowDialog:
        Synchronize([this] { host_.ShowMainDlg(); });
        break;
      case JobKind::Shutdown:
        Synchronize([this] { host_.ShutdownMainDlg(); });
        break;
      case JobKind::PrintDraft:
        host_.PrintDraft(job, FJobStop);
        break;
    }
  } catch (const std::exception& e) {
    // A failed job is lost without a message box (nobody may be at the till); the debugger's
    // output shows why, and the next one prints.
    OutputDebugStringA(("TvDraft job failed: " + job + ": " + e.what() + "\n").c_str());
  } catch (...) {
    // Whatever a job raises ends that job only: the thread lives on for the next one.
    OutputDebugStringA(("TvDraft job failed: " + job + ": not a standard exception\n").c_str());
  }
}

}  // namespace tvdraft
