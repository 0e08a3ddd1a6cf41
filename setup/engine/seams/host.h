#pragma once
// What the engine asks of the setup program around it: the log, message boxes and dialogs,
// the message pump and worker waits, progress, the clock and a few system values. The engine
// holds no window and no OS handle of its own; the setup program passes one IHost to RunScript,
// and the tests pass a fake that answers from queues and records every call.
#include <cstdint>
#include <string>
#include <string_view>

#include "seams/install_system.h"
#include "seams/language_system.h"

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

// Balloon icons.
enum class BalloonIcon { None, Information, Warning, Error };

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

  // ---- Setup log ----
  // One line of the setup log, written as given (indent included).
  virtual void Log(std::string_view line) = 0;

  // ---- User interface ----
  // In silent mode the engine asks for no box, dialog window, tray icon or balloon.
  // A message box owned by the window owner (0: none). When Windows refuses the owner (a
  // window that no longer exists), the same box is shown once without owner. The answer is
  // the pressed button's id, 0 when no box could be shown at all.
  virtual int MessageBox(std::uintptr_t owner, std::string_view text, std::string_view caption, unsigned flags) = 0;

  // Dialogs are loaded by the setup program under their key, the "Display Dialog" statement's
  // index as decimal text.
  // Detaches a modal dialog shown earlier from its variables.
  virtual void DetachDialog(std::string_view key) = 0;
  // Fills the dialog's controls from their variables, with the painting of the window on
  // screen frozen meanwhile.
  virtual void FillDialogFromVariables(std::string_view key) = 0;
  // Shows the dialog named name under key. Modal: returns when it is closed, with the dialog
  // result (kDialogNext, kDialogBack, kDialogCancel, or kDialogControl with the control's name
  // in control). Modeless: returns the window handle at once. Not asked in silent mode, where a
  // modal dialog answers kDialogNext and a modeless one has no window.
  virtual std::uintptr_t ShowDialogWindow(std::string_view key, std::string_view name, bool modal,
                                          std::string& control) = 0;
  // Hides the modeless dialog on screen.
  virtual void HideDialog(std::string_view key) = 0;
  // Frees every dialog and the helper form's contents.
  virtual void FreeDialogs() = 0;

  // The tray icon of the helper form, with the hint given. Any of these may fail without a
  // desktop; that is never an error.
  virtual void ShowTrayIcon(std::string_view hint) = 0;
  // Hides the helper form's tray icon when it is visible.
  virtual void HideTrayIcon() = 0;
  // Shows a balloon at the tray icon (made visible with the hint), for timeoutMs.
  virtual void ShowBalloon(std::string_view title, std::string_view text, BalloonIcon icon, int timeoutMs,
                           std::string_view hint) = 0;
  // Hides the window; restores it (shown, on top, SC_RESTORE, foreground). A window that is
  // gone is ignored.
  virtual void HideWindow(std::uintptr_t window) = 0;
  virtual void RestoreWindow(std::uintptr_t window) = 0;
  // Whether the dialogs are minimized to the tray (the helper form reads it).
  virtual void SetMinimizedToTray(bool minimized) = 0;

  // The language questions (locale, support folder files, the language choice dialog).
  virtual ILanguageSystem& LanguageSystem() = 0;
  // Files, registry, special folders and Windows Installer for the installed state, the
  // recorded actions and the installer run.
  virtual IInstallSystem& InstallSystem() = 0;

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
  // The modeless dialog window on screen, 0 when none; owner of the setup's message boxes.
  virtual std::uintptr_t ActiveWindowHandle() = 0;
  virtual void SetActiveWindowHandle(std::uintptr_t window) = 0;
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
  // Writes the resume-after-reboot value (the command that starts the setup again) under the
  // Run key of the machine's or the user's hive, creating the key; errors are ignored.
  virtual void WriteResumeEntry(std::string_view valueName, std::string_view command, bool machineHive) = 0;
  // Asks Windows to restart (with the shutdown privilege enabled when it can be); the answer
  // is not looked at.
  virtual void RebootSystem() = 0;
  // "UninstallString" of the product's uninstall key ('' when it cannot be read).
  virtual std::string ReadUninstallString(std::string_view title, bool machineHive) = 0;
};

// One wait step of a worker wait loop: outside silent mode one window message is handled; in
// silent mode the given worker is waited for, and without one the step returns at once.
void WaitOrPump(IHost& host, WorkerHandle worker = 0);

}  // namespace pkw
