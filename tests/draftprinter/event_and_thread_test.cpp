/*
 * Tests the Windows event wrapper, JobStop's pauses and stop requests, the event error type and
 * TPrintThread. The print-thread tests drive a RecordingHost that logs each host call, with the
 * thread it ran on. The job name selects what PrintDraft does. Each test calls InitMainThread
 * first. PumpUntil dispatches the main thread's messages, so calls the print thread hands to the
 * main thread can run.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "job_stop.h"
#include "portable/threads.h"
#include "print_thread.h"
#include "win32/thread.h"
#include "win32_event.h"

using namespace tvdraft;

// After the string come the manual-reset flag and the initial state. The first event is manual
// reset and starts unsignalled; the second is auto reset and starts signalled. On a timeout,
// WaitFor returns false and LastWaitResult holds the raw wait code.
TEST(Win32Event, StartsInItsInitialStateAndFollowsSetState) {
  TseWin32Event ev("unused", true, false);
  EXPECT_FALSE(ev.WaitFor(0));
  EXPECT_EQ(ev.LastWaitResult(), static_cast<uint32_t>(WAIT_TIMEOUT));
  ev.SetState(true);
  EXPECT_TRUE(ev.WaitFor(0));
  EXPECT_TRUE(ev.WaitFor(10));  // manual reset: stays signalled
  ev.SetState(false);
  EXPECT_FALSE(ev.WaitFor(20));

  TseWin32Event on("", false, true);
  EXPECT_TRUE(on.State());
  EXPECT_TRUE(on.WaitFor(0));
  EXPECT_FALSE(on.WaitFor(0));  // auto reset consumed it
}

// WaitFor dispatches the calling thread's messages while it waits, so the five posted WM_NULL
// messages are gone afterwards. The wait still runs its full timeout; the 90 ms bound allows for
// tick granularity.
TEST(Win32Event, HandlesMessagesWhileWaitingAndStillTimesOut) {
  winlib::InitMainThread();
  TseWin32Event ev("", true, false);
  HWND w = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_TRUE(w);
  for (int i = 0; i < 5; ++i) PostMessageA(w, WM_NULL, 0, 0);
  ULONGLONG t0 = GetTickCount64();
  EXPECT_FALSE(ev.WaitFor(100));
  EXPECT_GE(GetTickCount64() - t0, 90u);
  MSG m;
  EXPECT_FALSE(PeekMessageA(&m, w, 0, 0, PM_NOREMOVE)) << "posted messages were handled during the wait";
  DestroyWindow(w);
}

namespace {
DWORD WINAPI SignalLater(LPVOID p) {
  Sleep(30);
  static_cast<TseWin32Event*>(p)->SetState(true);
  return 0;
}
}  // namespace

// SignalLater sets the event from a second thread after 30 ms, and the infinite wait must then
// return true. The thread is joined before ev goes out of scope, since it holds a pointer to it.
TEST(Win32Event, SignalFromAnotherThreadEndsAnInfiniteWait) {
  TseWin32Event ev("", true, false);
  HANDLE t = CreateThread(nullptr, 0, SignalLater, &ev, 0, nullptr);
  EXPECT_TRUE(ev.WaitFor(INFINITE));
  WaitForSingleObject(t, INFINITE);
  CloseHandle(t);
}

// With no stop requested, Pause sleeps for its time, and zero and negative times are accepted.
// Check does not throw, and Due stays false.
TEST(JobStop, PausesRunTheirTimeUntilAStopIsAsked) {
  JobStop stop;
  const ULONGLONG t0 = GetTickCount64();
  stop.Pause(60);
  stop.Pause(0);
  stop.Pause(-5);
  EXPECT_GE(GetTickCount64() - t0, 50u);
  EXPECT_NO_THROW(stop.Check());
  EXPECT_FALSE(stop.Due());
}

namespace {
DWORD WINAPI RequestStopLater(LPVOID p) {
  Sleep(50);
  static_cast<JobStop*>(p)->Request(200);
  return 0;
}
}  // namespace

// A stop with 200 ms of grace arrives 50 ms into an unbounded pause. Pause then throws JobStopped
// once the grace has run out, and Due and Check go on reporting the stop.
TEST(JobStop, APauseEndsWhenTheGraceOfAStopEnds) {
  JobStop stop;
  HANDLE t = CreateThread(nullptr, 0, RequestStopLater, &stop, 0, nullptr);
  const ULONGLONG t0 = GetTickCount64();
  EXPECT_THROW(stop.Pause(INT32_MAX), JobStopped);
  const ULONGLONG waited = GetTickCount64() - t0;
  EXPECT_GE(waited, 200u);    // the grace was given
  EXPECT_LT(waited, 30000u);  // and the pause did not run on
  EXPECT_TRUE(stop.Due());
  EXPECT_THROW(stop.Check(), JobStopped);
  WaitForSingleObject(t, INFINITE);
  CloseHandle(t);
}

// The first Request sets a deadline 600000 ms away, so Check passes. Request(0) pulls the deadline
// to now, so Check throws. A later long request does not push the deadline back.
TEST(JobStop, ALaterRequestNeverLengthensTheGrace) {
  JobStop stop;
  stop.Request(600000);
  EXPECT_NO_THROW(stop.Check());
  stop.Request(0);
  EXPECT_THROW(stop.Check(), JobStopped);
  stop.Request(600000);
  EXPECT_THROW(stop.Check(), JobStopped);
}

TEST(Win32EventError, MessageCarriesTheCode) {
  EWin32EventError e(6);
  EXPECT_STREQ(e.what(), "Win32 event error: 6");
  EXPECT_EQ(e.ErrorCode, 6u);
}

namespace {
// Records what the print thread asks of the program.
class RecordingHost : public IPrintHost {
 public:
  // Each record names the call and the thread it ran on, so a test can require show and shutdown
  // to reach the main thread.
  void ShowMainDlg() override { Add("show@" + std::string(winlib::IsMainThread() ? "main" : "worker")); }
  void ShutdownMainDlg() override { Add("shutdown@" + std::string(winlib::IsMainThread() ? "main" : "worker")); }
  // The path picks the behaviour: "forever" pauses until stopped and records the stop before
  // rethrowing, "slow" sleeps, "long" pauses 1.5 s, "sync" records from the main thread and
  // returns, and "fail" throws. Every other path, and "slow" and "long" once done, records
  // "print:" plus the path. The first four signal started_ first.
  void PrintDraft(const std::string& path, const JobStop& stop) override {
    if (path == "forever") {
      SetEvent(started_);
      try {
        stop.Pause(INT32_MAX);  // as a definition's longest pause would
      } catch (const JobStopped&) {
        Add("stopped:forever");
        throw;
      }
    }
    if (path == "slow") {
      SetEvent(started_);
      Sleep(200);
    }
    if (path == "long") {
      SetEvent(started_);
      stop.Pause(1500);  // a receipt on a slow printer: longer than a second
    }
    if (path == "sync") {
      SetEvent(started_);
      winlib::RunOnMainThread([this] { Add("sync@" + std::string(winlib::IsMainThread() ? "main" : "worker")); });
      return;
    }
    if (path == "fail") throw std::runtime_error("printer on fire");
    Add("print:" + path);
  }
  std::vector<std::string> Calls() {
    winlib::LockGuard l(m_);
    return calls_;
  }
  // Waits until a "slow" or "sync" job has begun on the print thread.
  bool WaitStarted() { return WaitForSingleObject(started_, 10000) == WAIT_OBJECT_0; }
  ~RecordingHost() override { CloseHandle(started_); }
  size_t Count() {
    winlib::LockGuard l(m_);
    return calls_.size();
  }

 private:
  void Add(std::string s) {
    winlib::LockGuard l(m_);
    calls_.push_back(std::move(s));
  }
  winlib::Lock m_;
  std::vector<std::string> calls_;
  // Manual reset and never reset, so WaitStarted reports only the first such job of each host.
  HANDLE started_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
};

// Pumps the main thread's messages until `n` calls arrived or 5 s passed.
void PumpUntil(RecordingHost& host, size_t n) {
  ULONGLONG end = GetTickCount64() + 5000;
  // Runs until n records exist or the 5 s deadline passes. Each round dispatches every queued
  // message, then sleeps briefly before counting again.
  while (host.Count() < n && GetTickCount64() < end) {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    Sleep(5);
  }
}
}  // namespace

// Jobs run in arrival order. The throwing "fail" leaves no record, and the next job still prints.
// The empty path shows the main dialog and "-t" shuts it down, both on the main thread.
TEST(PrintThread, JobsRunInArrivalOrderAndCommandsRunOnTheMainThread) {
  winlib::InitMainThread();
  RecordingHost host;
  {
    TPrintThread thread(host);
    thread.Enqueue("slow");
    thread.Enqueue("a.dft");
    thread.Enqueue("fail");  // swallowed; the next job still prints
    thread.Enqueue("");
    thread.Enqueue("b.dft");
    thread.Enqueue("-t");
    PumpUntil(host, 5);
  }
  EXPECT_EQ(host.Calls(),
            (std::vector<std::string>{"print:slow", "print:a.dft", "show@main", "print:b.dft", "shutdown@main"}));
}

// WaitStarted makes sure "slow" is running before the second Enqueue. Stop lets that job finish
// and discards "dropped.dft".
TEST(PrintThread, StopFinishesTheRunningJobAndDropsTheQueue) {
  winlib::InitMainThread();
  RecordingHost host;
  {
    TPrintThread thread(host);
    thread.Enqueue("slow");
    ASSERT_TRUE(host.WaitStarted());
    thread.Enqueue("dropped.dft");
    thread.Stop();
  }
  EXPECT_EQ(host.Calls(), (std::vector<std::string>{"print:slow"}));
}

// With kNoBound, Stop waits however long the running job takes. With a 300 ms bound, the job's
// pause is cut short and it ends through JobStopped, recorded as "stopped:forever". In both cases
// the queued job is dropped.
TEST(PrintThread, StopLetsTheRunningJobCompleteWithinItsBound) {
  struct Case {
    const char* what;
    const char* job;
    DWORD boundMs;
    std::vector<std::string> calls;
    ULONGLONG atLeastMs;  // Stop waited for the job this long
  } cases[] = {
      {"no bound: a job longer than a second completes", "long", TPrintThread::kNoBound, {"print:long"}, 1400},
      {"a bound stops a job that would run on past it", "forever", 300, {"stopped:forever"}, 250},
  };
  winlib::InitMainThread();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingHost host;
    TPrintThread thread(host);
    const ULONGLONG t0 = GetTickCount64();
    thread.Enqueue(c.job);
    ASSERT_TRUE(host.WaitStarted());
    thread.Enqueue("dropped.dft");
    thread.Stop(c.boundMs);
    const ULONGLONG waited = GetTickCount64() - t0;
    EXPECT_EQ(host.Calls(), c.calls);
    EXPECT_GE(waited, c.atLeastMs);
    EXPECT_LT(waited, 30000u);  // an unstopped "forever" would keep Stop waiting for weeks
  }
}

// Once "-c" is queued, Enqueue refuses everything after it, even another shutdown ("-T"). The jobs
// queued before it still print first.
TEST(PrintThread, AShutdownJobRunsAfterTheJobsBeforeItAndNothingIsQueuedBehindIt) {
  winlib::InitMainThread();
  RecordingHost host;
  {
    TPrintThread thread(host);
    EXPECT_TRUE(thread.Enqueue("slow"));
    EXPECT_TRUE(thread.Enqueue("a.dft"));
    EXPECT_TRUE(thread.Enqueue("-c"));
    EXPECT_FALSE(thread.Enqueue("late.dft"));  // it would never print
    EXPECT_FALSE(thread.Enqueue("-T"));
    PumpUntil(host, 3);
  }
  EXPECT_EQ(host.Calls(), (std::vector<std::string>{"print:slow", "print:a.dft", "shutdown@main"}));
}

TEST(PrintThread, StopServesAPendingMainThreadCall) {
  // A job waits for a call on the main thread while the main thread stops the print thread:
  // the stop must serve that call instead of deadlocking.
  winlib::InitMainThread();
  RecordingHost host;
  TPrintThread thread(host);
  thread.Enqueue("sync");
  ASSERT_TRUE(host.WaitStarted());
  // Called on the main thread while "sync" waits for it. The expected "sync@main" shows that Stop
  // ran that call before returning.
  thread.Stop();
  EXPECT_EQ(host.Calls(), (std::vector<std::string>{"sync@main"}));
}
