// TvDraft: prints sales drafts from point-of-sale applications on receipt printers.
#include <windows.h>

#include <commctrl.h>

#include <memory>

#include "dialog_ids.h"
#include "forwarding.h"
#include "job.h"
#include "main_dlg.h"
#include "server_window.h"
#include "win32/application.h"
#include "win32/thread.h"

namespace {
// How long a second instance waits for a first one that is still starting, then for its answer.
constexpr unsigned kServerWaitMs = 10000;
constexpr unsigned kAnswerWaitMs = 10000;
}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  using namespace tvdraft;
  const std::string job = JoinArguments(SplitCommandLine(GetCommandLineA()));

  SetLastError(0);
  HANDLE mutex = CreateMutexA(nullptr, TRUE, TV_MUTEX_NAME);
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    // The point-of-sale application learns from the exit code whether its job was taken.
    switch (ForwardJob(job, mutex, kServerWaitMs, kAnswerWaitMs)) {
      case Forwarded::HandedOver:
        return 0;
      case Forwarded::NotHandedOver:
        return kExitJobNotHandedOver;
      case Forwarded::InstanceEnded:
        break;  // this instance owns the mutex now and runs as the first, with its own job
    }
  }

  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);
  winlib::Application::Initialize(instance);
  winlib::Application::SetTitle(TV_APP_TITLE);
  try {
    winlib::InitMainThread();
    auto dialog = std::make_unique<TMainDlg>();
    // The server window exists before anything that can take long: a second instance finds
    // it at once, and its job waits in the message queue until the settings have loaded.
    // The server goes before the dialog on every way out, so the dialog outlives its handler.
    auto server = std::make_unique<TTvPrintDraftServer>(
        [target = dialog.get()](WPARAM wp, LPARAM lp) { return target->HandleCopyData(wp, lp); });
    dialog->FormCreate(job);
    winlib::Application::Run();
    server.reset();  // no job is sent to this instance any more
    dialog.reset();  // stops the print thread once the job being printed has completed
  } catch (const std::exception& e) {
    winlib::Application::ShowException(e);
  }
  // Given up only now that nothing prints: an instance started meanwhile has been waiting
  // for it and takes over with its job.
  ReleaseMutex(mutex);
  return 0;
}
