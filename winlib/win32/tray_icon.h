#pragma once
// A notification-area icon owned by a window. The shell may refuse it (no desktop, the
// null display driver): that is never an error, the program simply runs without it.
#include <windows.h>
#include <shellapi.h>

#include <string>

namespace winlib {

class TrayIcon {
 public:
  // Mouse events reach `owner` as `callbackMessage` with the mouse message in lParam.
  TrayIcon(HWND owner, UINT id, UINT callbackMessage, HICON icon, std::string tip = {});
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  bool Add();  // false when the shell refused the icon
  void Remove();
  bool Shown() const { return shown_; }
  // The balloon stays for timeoutMs (the shell keeps it within its own limits).
  bool ShowBalloon(const std::string& title, const std::string& text, DWORD infoFlags, UINT timeoutMs);
  // What ShowBalloon hands the shell; title and text cut to the shell's fields.
  NOTIFYICONDATAA BalloonData(const std::string& title, const std::string& text, DWORD infoFlags, UINT timeoutMs) const;
  // Explorer restarted: put the icon back. Call with every message the owner receives.
  void OnMessage(UINT msg);

 private:
  NOTIFYICONDATAA Data(UINT flags) const;
  HWND owner_;
  UINT id_;
  UINT callback_;
  HICON icon_;
  std::string tip_;
  bool shown_ = false;
  UINT taskbarCreated_;
};

}  // namespace winlib
