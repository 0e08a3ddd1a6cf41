#include "startup/process_end_win.h"

#include <windows.h>

#include <atomic>

#include "log/setup_log.h"
#include "startup/support_folder_win.h"

namespace pkw {

namespace {

// Process-wide: the notice comes from the loader, without context.
const std::string* SupportFolder = nullptr;
std::atomic<int> ExitCode{1};
std::atomic<bool> Settled{false};
std::atomic<bool> Noticed{false};

}  // namespace

void WatchProcessEnd(const std::string* supportFolder, int exitCode) {
  SupportFolder = supportFolder;
  ExitCode = exitCode;
}

void SettleExitCode(int exitCode) {
  ExitCode = exitCode;
  Settled = true;
}

void EndSetupProcess(int exitCode) {
  SettleExitCode(exitCode);
  ExitProcess(static_cast<UINT>(exitCode));
}

}  // namespace pkw

// Called by pkw.lib's process-detach notice, on the thread that called ExitProcess, with the
// loader's lock held and every other thread ended: the libraries the run loaded from the
// support folder have had their own notice, so their images go with the folder. The process
// then ends at once with the setup's code: the code given to ExitProcess by a plug-in says
// nothing of the setup's run, and nothing is left to run in the images unmapped.
extern "C" __declspec(dllexport) void PkwProcessEnding() {
  using namespace pkw;
  if (!SupportFolder || Noticed.exchange(true)) return;
  const bool settled = Settled.load();
  // The setup's own end, with nothing left of the run: the process ends as it was asked to,
  // the system's libraries getting their own notices.
  if (settled && (SupportFolder->empty() || !ImagesMappedFrom(*SupportFolder))) return;
  if (!settled)
    WriteSetupLog("    Run-time error: the process was ended before the script finished (ExitProcess or abort() "
                  "outside the setup's own code); the setup ends");
  // The setup's own end has removed the folder already, or waited for it, unless images
  // mapped from it kept it.
  if (!SupportFolder->empty()) {
    UnmapImagesFrom(*SupportFolder);
    RemoveSupportFolderAtEnd(*SupportFolder);
  }
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(ExitCode.load()));
}
