#pragma once
// What the engine asks of the setup program around it: the log, message boxes and dialogs,
// the message pump and worker waits, progress, the clock and a few system values. The engine
// holds no window and no OS handle of its own; the setup program passes one IHost to RunScript,
// and the tests pass a fake that answers from queues and records every call.
#include <cstdint>
#include <string>
#include <string_view>

namespace pkw {

// Message box flags and answers, with the values of the Windows API.
inline constexpr unsigned kMbOk = 0x0;
inline constexpr unsigned kMbIconError = 0x10;
inline constexpr int kIdOk = 1;

// Dialog results.
inline constexpr int kDialogCancel = 2;
inline constexpr int kDialogNext = 6;
inline constexpr int kDialogBack = 7;
inline constexpr int kDialogControl = 8;

// An opaque worker thread handle, 0 for none.
using WorkerHandle = std::uintptr_t;

class IHost {
 public:
  virtual ~IHost() = default;

  // ---- Setup log and texts ----
  // One line of the setup log, written as given (indent included).
  virtual void Log(std::string_view line) = 0;
  // The translated form of one of the setup's own message texts, given by its English text.
  virtual std::string MessageText(std::string_view englishText) = 0;
  // The caption of every setup window and message box.
  virtual std::string WindowCaption() = 0;

  // ---- User interface (never called in silent mode) ----
  // A message box without owner window; the answer is the pressed button's id.
  virtual int MessageBox(std::string_view text, std::string_view caption, unsigned flags) = 0;
  // Fills and shows the dialog loaded under key (a "Display Dialog" statement's index as
  // decimal text) modally; the dialog result (kDialogNext, kDialogBack, kDialogCancel,
  // kDialogControl) and, for kDialogControl, the control's name in control.
  virtual int ShowDialog(std::string_view key, std::string_view name, std::string& control) = 0;
  // Frees every dialog and the helper form's contents.
  virtual void FreeDialogs() = 0;
  // Hides the helper form's tray icon when it is visible.
  virtual void HideTrayIcon() = 0;

  // ---- Messages, workers, progress ----
  // Handles every window message that waits.
  virtual void ProcessMessages() = 0;
  // Handles one window message, waiting for one when none is queued.
  virtual void HandleMessage() = 0;
  // Blocks until the worker thread has ended.
  virtual void WaitForWorker(WorkerHandle worker) = 0;
  // True while the user's confirmed Cancel stands.
  virtual bool CancelRequested() = 0;
  virtual void SetWorkerBusy(bool busy) = 0;
  // The modeless dialog window on screen, 0 when none.
  virtual std::uintptr_t ActiveWindowHandle() = 0;
  virtual void SetProgressVariables(std::string_view text, int32_t position, int32_t max, int32_t min) = 0;
  virtual void RefreshDialogProgress(std::string_view text, int32_t position, int32_t max, int32_t min) = 0;

  // ---- Process and system ----
  // Ends the process at once with the exit code: no clean-up, nothing shown.
  virtual void EndProcess(int exitCode) = 0;
  // The setup program's own path (argument 0).
  virtual std::string ProgramPath() = 0;
  // The temporary folder the setup program works in.
  virtual std::string TempDir() = 0;
  virtual bool FileExists(std::string_view path) = 0;
  // NT and member of the Administrators group.
  virtual bool MayInstallForAllUsers() = 0;
  virtual std::string RegisteredOwner() = 0;
  virtual std::string RegisteredOrganization() = 0;
  // Seconds since some fixed moment; the date and time texts change only when it does.
  virtual int64_t ClockSecond() = 0;
  // Today in the system's short date format; the time in its long time format.
  virtual std::string DateText() = 0;
  virtual std::string TimeText() = 0;
  // Deletes the resume-after-reboot value of this name from the Run key of the user's and
  // then the machine's hive; errors are ignored.
  virtual void RemoveResumeEntry(std::string_view valueName) = 0;
  // "UninstallString" of the product's uninstall key ('' when it cannot be read).
  virtual std::string ReadUninstallString(std::string_view title, bool machineHive) = 0;
};

// One wait step of a worker wait loop: outside silent mode one window message is handled; in
// silent mode the given worker is waited for, and without one the step returns at once.
void WaitOrPump(IHost& host, WorkerHandle worker = 0);

}  // namespace pkw
