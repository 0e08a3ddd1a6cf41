#pragma once
// The helper form's tray icon and balloons, and hiding or restoring the setup's windows. Any
// of these may fail without a desktop; that is never an error. Not asked in silent mode.
#include <cstdint>
#include <string_view>

namespace pkw {

// Balloon icons.
enum class BalloonIcon { None, Information, Warning, Error };

class ITray {
 public:
  virtual ~ITray() = default;
  // The tray icon with the hint given.
  virtual void ShowTrayIcon(std::string_view hint) = 0;
  // Hides the tray icon when it is visible.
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
};

}  // namespace pkw
