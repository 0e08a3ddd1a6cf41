#pragma once
// What the engine asks of the setup program around it: the log, message boxes, the message
// pump and worker waits, the process, the clock; and, through one accessor each, the narrow
// seams of every kind of outside work: dialogs, tray, system information, registry, files,
// Windows Installer, languages, programs and services, downloads, plug-ins, the light-mode
// program, the task scheduler. The engine holds no window and no OS handle of its own; the setup program passes one
// IHost to RunScript, and the tests pass a fake that answers from queues and records every call.
#include <cstdint>
#include <string>
#include <string_view>

#include "seams/assemblies.h"
#include "seams/automation.h"
#include "seams/dialogs.h"
#include "seams/downloads.h"
#include "seams/files.h"
#include "seams/install_system.h"
#include "seams/language_system.h"
#include "seams/light_mode.h"
#include "seams/media.h"
#include "seams/plugins.h"
#include "seams/processes.h"
#include "seams/registry.h"
#include "seams/security.h"
#include "seams/system_info.h"
#include "seams/system_probes.h"
#include "seams/task_scheduler.h"
#include "seams/tray.h"

// Windows headers define MessageBox as a macro; where they came first, the engine's own name
// is meant.
#ifdef MessageBox
#undef MessageBox
#endif

namespace pkw {

// Message box flags and answers, with the values of the Windows API.
inline constexpr unsigned kMbOk = 0x0;
inline constexpr unsigned kMbOkCancel = 0x1;
inline constexpr unsigned kMbAbortRetryIgnore = 0x2;
inline constexpr unsigned kMbYesNoCancel = 0x3;
inline constexpr unsigned kMbYesNo = 0x4;
inline constexpr unsigned kMbRetryCancel = 0x5;
inline constexpr unsigned kMbIconError = 0x10;
inline constexpr unsigned kMbIconQuestion = 0x20;
inline constexpr unsigned kMbIconWarning = 0x30;
inline constexpr unsigned kMbIconInformation = 0x40;
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdAbort = 3;
inline constexpr int kIdRetry = 4;
inline constexpr int kIdIgnore = 5;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

// An opaque worker thread handle, 0 for none.
using WorkerHandle = std::uintptr_t;

class IHost {
 public:
  virtual ~IHost() = default;

  // ---- Setup log ----
  // One line of the setup log, written as given (indent included).
  virtual void Log(std::string_view line) = 0;

  // ---- User interface ----
  // In silent mode the engine asks for no box, dialog window, tray icon or balloon.
  // A message box owned by the window owner (0: none). When Windows refuses the owner (a
  // window that no longer exists), the same box is shown once without owner. The answer is
  // the pressed button's id, 0 when no box could be shown at all.
  virtual int MessageBox(std::uintptr_t owner, std::string_view text, std::string_view caption, unsigned flags) = 0;

  // ---- Narrow seams ----
  virtual IDialogs& Dialogs() = 0;
  virtual ITray& Tray() = 0;
  virtual ISystemInfo& SystemInfo() = 0;
  // The machine as the system information statements ask about it.
  virtual ISystemProbes& SystemProbes() = 0;
  // The file system as the file statements reach it while the script runs.
  virtual IFiles& Files() = 0;
  // The language questions (locale, support folder files, the language choice dialog).
  virtual ILanguageSystem& LanguageSystem() = 0;
  // Windows Installer for the installed state, the recorded actions and the installer run.
  virtual IInstallSystem& InstallSystem() = 0;
  // The registry: the setup's own entries and the registry statements' hives and views.
  virtual IRegistry& Registry() = 0;
  virtual IProcesses& Processes() = 0;
  virtual IDownloads& Downloads() = 0;
  // Web media: the media threads, their watchdogs and the retry questions.
  virtual IMedia& Media() = 0;
  virtual IPlugins& Plugins() = 0;
  // The light-mode program's files and its run.
  virtual ILightMode& LightMode() = 0;
  // The Windows Task Scheduler.
  virtual IScheduledTasks& TaskScheduler() = 0;
  // The package's assemblies and the registration of type libraries and COM servers.
  virtual IAssemblies& Assemblies() = 0;
  // Network shares and the access lists of named objects.
  virtual ISecurity& Security() = 0;
  // The web server's automation objects, bound by name.
  virtual IAutomation& Automation() = 0;

  // ---- Messages, workers, progress ----
  // Handles every window message that waits.
  virtual void ProcessMessages() = 0;
  // Handles one window message, waiting for one when none is queued.
  virtual void HandleMessage() = 0;
  // Blocks until the worker thread has ended.
  virtual void WaitForWorker(WorkerHandle worker) = 0;
  // Wakes the main thread's message wait (a worker has finished); any thread may call it.
  virtual void WakeMainThread() = 0;

  // ---- Process and clock ----
  // Ends the process at once with the exit code: no clean-up, nothing shown.
  virtual void EndProcess(int exitCode) = 0;
  // The setup program's own path (argument 0).
  virtual std::string ProgramPath() = 0;
  // The temporary folder the setup program works in.
  virtual std::string TempDir() = 0;
  // Seconds since some fixed moment; the date and time texts change only when it does.
  virtual int64_t ClockSecond() = 0;
  // Today in the system's short date format; the time in its long time format.
  virtual std::string DateText() = 0;
  virtual std::string TimeText() = 0;
};

// One wait step of a worker wait loop: outside silent mode one window message is handled; in
// silent mode the given worker is waited for, and without one the step returns at once.
void WaitOrPump(IHost& host, bool silent, WorkerHandle worker = 0);

}  // namespace pkw
