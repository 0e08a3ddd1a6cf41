#pragma once
// The wizard dialogs as the engine drives them: loaded by the setup program under their key
// (the "Display Dialog" statement's index as decimal text), filled from variables, shown modal
// or modeless, detached and hidden; the progress they show, the user's cancel and the busy
// flag of a running worker.
#include <cstdint>
#include <string>
#include <string_view>

#include "portable/scope_exit.h"

namespace pkw {

// Dialog results.
inline constexpr int kDialogCancel = 2;
inline constexpr int kDialogNext = 6;
inline constexpr int kDialogBack = 7;
inline constexpr int kDialogControl = 8;

class IDialogs {
 public:
  virtual ~IDialogs() = default;
  // Detaches a modal dialog shown earlier from its variables.
  virtual void DetachDialog(std::string_view key) = 0;
  // Fills the dialog's controls from their variables.
  virtual void FillDialogFromVariables(std::string_view key) = 0;
  // Freezes the painting of the window on screen (LockWindowUpdate); 0 lets it paint again.
  virtual void FreezePainting(std::uintptr_t window) = 0;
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

  // True while the user's confirmed Cancel stands.
  virtual bool CancelRequested() = 0;
  virtual void SetWorkerBusy(bool busy) = 0;
  // The modeless dialog window on screen, 0 when none; owner of the setup's message boxes.
  virtual std::uintptr_t ActiveWindowHandle() = 0;
  virtual void SetActiveWindowHandle(std::uintptr_t window) = 0;
  virtual void SetProgressVariables(std::string_view text, int64_t position, int64_t max, int64_t min) = 0;
  virtual void RefreshDialogProgress(std::string_view text, int64_t position, int64_t max, int64_t min) = 0;
  // The folder browser owned by the window (0: none); false when cancelled.
  virtual bool BrowseForFolder(std::uintptr_t owner, std::string_view title, std::string& folder) = 0;
};

// The worker busy flag set until the answered guard ends, whichever way the scope is left.
[[nodiscard]] inline auto WorkerBusyScope(IDialogs& dialogs) {
  dialogs.SetWorkerBusy(true);
  return winlib::ScopeExit([&dialogs] { dialogs.SetWorkerBusy(false); });
}

// The active window's painting frozen until the guard ends, whichever way the scope is left:
// a dialog is filled without the window flickering through every change.
[[nodiscard]] inline auto FrozenPaintingScope(IDialogs& dialogs) {
  dialogs.FreezePainting(dialogs.ActiveWindowHandle());
  return winlib::ScopeExit([&dialogs] { dialogs.FreezePainting(0); });
}

}  // namespace pkw
