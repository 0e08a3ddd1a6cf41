// The Windows Installer run handed to its worker thread, and the wait of the main thread.
#include "msi/msi_thread_win.h"

#include <windows.h>
// IHost::MessageBox is the engine's name, not the Windows macro.
#undef MessageBox

#include <memory>
#include <string>
#include <utility>

#include "core/engine_state.h"
#include "core/path_text.h"
#include "core/variables.h"
#include "messages/messages.h"
#include "msi/installer_run_win.h"
#include "msi/msi_message_handler.h"
#include "msi/msi_run_system_win.h"
#include "msi/msi_run_text.h"
#include "win32/handle.h"
#include "win32/thread.h"

namespace pkw {

namespace {

constexpr std::string_view kContext = "Windows Installer";

class TMSIThread : public winlib::Thread {
 public:
  explicit TMSIThread(std::shared_ptr<InstallerRun> run) : run_(std::move(run)) {}

 protected:
  void Execute() override;

 private:
  std::shared_ptr<InstallerRun> run_;
};

// Published from this thread through the run's flag, not by a call into the main thread: in a
// silent run the main thread blocks in the wait for this thread and would never serve such a
// call. The event ends that wait; the posted message ends the wait for a window message
// otherwise.
void SetInstallerFinished(InstallerRun& run) {
  run.finished = true;
  SetEvent(run.finishedEvent.get());
  PostThreadMessageA(run.mainThreadId, WM_NULL, 0, 0);
}

void TMSIThread::Execute() {
  InstallerRun& run = *run_;
  try {
    ExecuteRun(run);
  } catch (const std::exception& e) {
    run.runFailed = true;
    run.runErrorText = e.what();
  } catch (...) {
    run.runFailed = true;
    run.runErrorText.clear();
  }
  if (run.runFailed)
    run.runErrorText = FailedRunErrorText(run.runErrorText, InstallerMessageHandler().lastInstallerError,
                                          run.records->messages.Text(kMessageGeneralFailure));
  SetInstallerFinished(run);
}

// The current folder is the dialog file's while the installer runs, and back afterwards.
class CurrentFolderScope {
 public:
  explicit CurrentFolderScope(std::string_view dialogFile) {
    char path[MAX_PATH + 1];
    const DWORD n = GetCurrentDirectoryA(MAX_PATH, path);
    if (n > 0 && n <= MAX_PATH) previous_.assign(path, n);
    const std::string folder(ExtractFolderPart(dialogFile));
    if (!dialogFile.empty() && !folder.empty()) SetCurrentDirectoryA(folder.c_str());
  }
  ~CurrentFolderScope() {
    if (!previous_.empty()) SetCurrentDirectoryA(previous_.c_str());
  }
  CurrentFolderScope(const CurrentFolderScope&) = delete;
  CurrentFolderScope& operator=(const CurrentFolderScope&) = delete;

 private:
  std::string previous_;
};

// A WM_QUIT waits in this thread's queue.
bool QuitPending() {
  MSG msg;
  return PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != 0;
}

// Waits for the event, serving only what other threads send to this one (a box of the run's
// thread owned by a window of this one sends some); posted messages, a WM_QUIT among them,
// stay where they are.
void WaitServingSentMessages(HANDLE event) {
  while (MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
}

}  // namespace

int RunWindowsInstaller(const InstallerRunPeers& peers, const InstallerRunRequest& request, std::string& errorText) {
  IHost& host = peers.host;
  EngineState& state = peers.records;
  const CurrentFolderScope folder(request.dialogFile);
  auto run = std::make_shared<InstallerRun>(request);
  run->host = &host;
  run->system = &peers.system;
  run->records = &state;
  run->boxOwner = host.Dialogs().ActiveWindowHandle();
  const bool silent = request.silent;
  run->mainThreadId = GetCurrentThreadId();
  run->tempDir = host.TempDir();
  run->finishedEvent.reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  if (!run->finishedEvent) {
    errorText = SystemErrorText(GetLastError());
    return kInstallerFailed;
  }

  // The run's flags are its own fields. Scripts and the dialogs read them as these variables,
  // written on the main thread only: here, and by the progress dialog's timer.
  DefineVariable(state, "QARN_thFinished", "FALSE", kContext);
  DefineVariable(state, "QARN_thCancelled", "FALSE", kContext);
  InstallerMessageHandler().lastInstallerError.clear();
  InstallerMessageHandler().silentRun = silent;
  host.Dialogs().SetProgressVariables("", -1, 0, 0);
  const auto busy = WorkerBusyScope(host.Dialogs());

  // The queue the finished thread posts its wake-up message to.
  MSG msg;
  PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
  try {
    auto thread = std::make_unique<TMSIThread>(run);
    thread->Start(true);
    thread.release();  // frees itself when done
  } catch (const std::exception& e) {
    errorText = e.what();
    return kInstallerFailed;
  }

  HANDLE finished = run->finishedEvent.get();
  do {
    // The host's pump returns at once while a WM_QUIT waits (it keeps it for its own loop):
    // pumping on would only spin. The wait is then for the thread alone.
    if (!silent && QuitPending()) {
      WaitServingSentMessages(finished);
      break;
    }
    WaitOrPump(host, silent, reinterpret_cast<WorkerHandle>(finished));
    // The cancel reaches the thread through the run's flag; the dialog timer publishes the
    // variable as well.
    if (host.Dialogs().CancelRequested()) {
      run->cancelled = true;
      DefineVariable(state, "QARN_thCancelled", "TRUE", kContext);
    }
  } while (!run->finished && WaitForSingleObject(finished, 0) != WAIT_OBJECT_0);
  // The flag is published just before the event: this wait is over at once.
  WaitForSingleObject(finished, INFINITE);
  DefineVariable(state, "QARN_thFinished", "TRUE", kContext);

  errorText = run->runErrorText;
  return InstallerRunResult(run->cancelled, run->runFailed, run->rebootNeeded);
}

}  // namespace pkw
