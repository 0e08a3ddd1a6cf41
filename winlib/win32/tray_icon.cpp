/*
 * Keeps one notification-area icon for an owner window through Shell_NotifyIconA. Data builds the
 * request that Add, Remove and the balloon calls start from. shown_ records whether the shell
 * accepted the icon, so Remove and ShowBalloon do nothing when it did not, and OnMessage adds the
 * icon again when the taskbar is recreated.
 */
#include "win32/tray_icon.h"

#include <shellapi.h>

#include <cstring>

namespace winlib {

TrayIcon::TrayIcon(HWND owner, UINT id, UINT callbackMessage, HICON icon, std::string tip)
    : owner_(owner),
      id_(id),
      callback_(callbackMessage),
      icon_(icon),
      tip_(std::move(tip)),
      taskbarCreated_(RegisterWindowMessageA("TaskbarCreated")) {}

TrayIcon::~TrayIcon() { Remove(); }

NOTIFYICONDATAA TrayIcon::Data(UINT flags) const {
  NOTIFYICONDATAA d;
  std::memset(&d, 0, sizeof d);
  d.cbSize = sizeof d;
  d.hWnd = owner_;
  d.uID = id_;
  d.uFlags = flags;
  d.uCallbackMessage = callback_;
  d.hIcon = icon_;
  // The memset leaves the last byte zero and strncpy copies at most one less than the field size,
  // so a long tip is cut yet stays terminated.
  std::strncpy(d.szTip, tip_.c_str(), sizeof d.szTip - 1);
  return d;
}

bool TrayIcon::Add() {
  // NIF_TIP is set only when there is a tip, so an empty one is never sent.
  NOTIFYICONDATAA d = Data(NIF_MESSAGE | NIF_ICON | (tip_.empty() ? 0 : NIF_TIP));
  shown_ = Shell_NotifyIconA(NIM_ADD, &d) != FALSE;
  return shown_;
}

void TrayIcon::Remove() {
  if (!shown_) return;
  NOTIFYICONDATAA d = Data(0);
  Shell_NotifyIconA(NIM_DELETE, &d);
  shown_ = false;
}

NOTIFYICONDATAA TrayIcon::BalloonData(const std::string& title, const std::string& text, DWORD infoFlags,
                                      UINT timeoutMs) const {
  NOTIFYICONDATAA d = Data(NIF_INFO);
  std::strncpy(d.szInfoTitle, title.c_str(), sizeof d.szInfoTitle - 1);
  std::strncpy(d.szInfo, text.c_str(), sizeof d.szInfo - 1);
  d.dwInfoFlags = infoFlags;
  d.uTimeout = timeoutMs;
  return d;
}

bool TrayIcon::ShowBalloon(const std::string& title, const std::string& text, DWORD infoFlags, UINT timeoutMs) {
  if (!shown_) return false;
  NOTIFYICONDATAA d = BalloonData(title, text, infoFlags, timeoutMs);
  return Shell_NotifyIconA(NIM_MODIFY, &d) != FALSE;
}

void TrayIcon::OnMessage(UINT msg) {
  // RegisterWindowMessageA returns 0 on failure, and the zero check keeps message 0 from re-adding
  // the icon.
  if (msg == taskbarCreated_ && taskbarCreated_ != 0) {
    shown_ = false;
    Add();
  }
}

}  // namespace winlib
