#include "ui/host_win.h"

#include <shellapi.h>

#include <ctime>
#include <exception>
#include <functional>
#include <string>

#include "core/engine_state.h"
#include "core/variables.h"
#include "msi/install_system_win.h"
#include "system/shell_utils_win.h"
#include "win32/error.h"
#include "win32/handle.h"
#include "win32/registry.h"
#include "win32/tray_icon.h"

namespace pkw {

namespace {

constexpr char kTrayOwnerClass[] = "PkwTrayOwner";
constexpr UINT kTrayId = 1;
// Tray mouse events arrive as this message, kept above WM_APP so it cannot clash with system
// messages.
constexpr UINT kTrayMessage = WM_APP + 1;

HWND AsWindow(std::uintptr_t window) { return reinterpret_cast<HWND>(window); }

// The tray owner's window procedure takes no context; one tray icon per process.
std::function<HWND()> g_trayClickTarget;

LRESULT CALLBACK TrayOwnerProc(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kTrayMessage) {
    HWND target = nullptr;
    try {
      // The target is asked at each click, so a helper form made after the icon is still found.
      target = g_trayClickTarget ? g_trayClickTarget() : nullptr;
    } catch (const std::exception&) {
      target = nullptr;  // no helper form to be had: the click does nothing, as without one
    }
    // The message goes on with its own wParam and lParam, so the target sees the same icon id and
    // mouse event.
    if (target && IsWindow(target)) PostMessageA(target, msg, wp, lp);
    return 0;
  }
  return DefWindowProcA(window, msg, wp, lp);
}

std::string CurrentVersionValue(const char* name) {
  // The 64-bit registry view comes first, then the process's default view; the first view with a
  // string value wins, and none gives an empty string.
  for (REGSAM view : {REGSAM{KEY_WOW64_64KEY}, REGSAM{0}}) {
    auto key = winlib::RegistryKey::Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
                                         KEY_READ | view);
    if (!key) continue;
    try {
      if (auto value = key->ReadString(name)) return *value;
    } catch (const winlib::Win32Error&) {
      // A value of another type counts as none: try the other view.
    }
  }
  return std::string();
}

// Any icon not named here shows a balloon without an icon.
DWORD BalloonFlags(BalloonIcon icon) {
  switch (icon) {
    case BalloonIcon::Information:
      return NIIF_INFO;
    case BalloonIcon::Warning:
      return NIIF_WARNING;
    case BalloonIcon::Error:
      return NIIF_ERROR;
    default:
      return NIIF_NONE;
  }
}

}  // namespace

void RequestWindowsRestart() {
  winlib::unique_handle token;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, token.put())) {
    TOKEN_PRIVILEGES privileges{};
    if (LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &privileges.Privileges[0].Luid)) {
      privileges.PrivilegeCount = 1;
      privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
      // The result is not checked: without the privilege ExitWindowsEx fails, and the caller does
      // not look at that either.
      AdjustTokenPrivileges(token.get(), FALSE, &privileges, 0, nullptr, nullptr);
    }
  }
  ExitWindowsEx(EWX_REBOOT, 0);
}

WinHost::WinHost(EngineState& state, Options options)
    : state_(state), options_(std::move(options)), mainThread_(GetCurrentThreadId()), registry_(state) {
  // A thread gets its message queue with its first message call; a wake-up posted before that
  // would be lost and leave the main thread waiting.
  MSG msg;
  // PM_NOREMOVE leaves any waiting message in the queue, so nothing is lost by this call.
  PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
}

WinHost::~WinHost() {
  // The icon goes first, while its owner window still exists.
  tray_.reset();
  if (trayOwner_) DestroyWindow(trayOwner_);
}

void WinHost::Log(std::string_view line) {
  if (options_.log) options_.log(line);
}

// ---- Message boxes ----

int WinHost::MessageBox(std::uintptr_t owner, std::string_view text, std::string_view caption, unsigned flags) {
  const std::string body(text), title(caption);
  // A window that no longer exists is not handed to Windows at all; should Windows still
  // refuse the owner, the same box is shown once without it.
  HWND ownerWindow = owner != 0 && IsWindow(AsWindow(owner)) ? AsWindow(owner) : nullptr;
  // Cleared first so that the error read below comes from this call and not from an earlier one.
  SetLastError(ERROR_SUCCESS);
  int answer = MessageBoxA(ownerWindow, body.c_str(), title.c_str(), flags);
  if (answer == 0 && ownerWindow != nullptr) {
    const DWORD error = GetLastError();
    if (error == ERROR_INVALID_WINDOW_HANDLE || error == ERROR_PROC_NOT_FOUND)
      answer = MessageBoxA(nullptr, body.c_str(), title.c_str(), flags);
  }
  return answer;
}

// ---- Dialogs (the dialog runtime's part) ----

void WinHost::DetachDialog(std::string_view) {}
void WinHost::FillDialogFromVariables(std::string_view) {}

std::uintptr_t WinHost::ShowDialogWindow(std::string_view key, std::string_view name, bool modal, std::string&) {
  Log("    Dialog " + std::string(name) + " (" + std::string(key) + "): no dialog runtime");
  // A modal call answers Next so the script moves on; a modeless one returns no window. The
  // control argument is left untouched.
  return modal ? static_cast<std::uintptr_t>(kDialogNext) : 0;
}

void WinHost::HideDialog(std::string_view) {
  // Hides whatever window was last set as active; the key is not looked at.
  if (activeWindow_ != 0) HideWindow(activeWindow_);
}

void WinHost::FreeDialogs() {}

// ---- Tray icon and windows ----

HWND WinHost::TrayOwner() {
  // A failed creation leaves trayOwner_ null, so the next call tries again, and TrayIconFor
  // returns null meanwhile.
  if (trayOwner_) return trayOwner_;
  WNDCLASSA wc{};
  wc.lpfnWndProc = TrayOwnerProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = kTrayOwnerClass;
  // RegisterClassA fails when the class already exists; its result is ignored and CreateWindowExA
  // uses the existing class.
  RegisterClassA(&wc);  // already registered by an earlier host: fine
  trayOwner_ = CreateWindowExA(0, kTrayOwnerClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
  return trayOwner_;
}

winlib::TrayIcon* WinHost::TrayIconFor(std::string_view hint) {
  // The same icon is reused only when it is shown and its hint matches; a removed icon is made
  // again, even with the same hint.
  if (tray_ && tray_->Shown() && trayHint_ == hint) return tray_.get();
  HWND owner = TrayOwner();
  if (!owner) return nullptr;
  tray_.reset();  // a new hint means a new icon
  trayHint_ = std::string(hint);
  tray_ =
      std::make_unique<winlib::TrayIcon>(owner, kTrayId, kTrayMessage, LoadIconA(nullptr, IDI_APPLICATION), trayHint_);
  // Add's result is not checked, so a refused icon still returns an object whose Shown reports
  // false.
  tray_->Add();  // the shell may refuse the icon without a desktop: never an error
  return tray_.get();
}

// Process-wide: a later host's target replaces an earlier one's.
void WinHost::SetTrayClickTarget(std::function<HWND()> target) { g_trayClickTarget = std::move(target); }

void WinHost::ShowTrayIcon(std::string_view hint) {
  // In silent mode no icon is made at all, so TrayIconShown stays false.
  if (state_.run.SilentMode) return;
  TrayIconFor(hint);
}

bool WinHost::TrayIconShown() const { return tray_ && tray_->Shown(); }

void WinHost::HideTrayIcon() {
  if (tray_) tray_->Remove();
}

// Windows of today choose the balloon's time on screen themselves; the time-out is kept for
// the systems that still read it.
void WinHost::ShowBalloon(std::string_view title, std::string_view text, BalloonIcon icon, int timeoutMs,
                          std::string_view hint) {
  if (state_.run.SilentMode) return;
  // Shows or makes the icon for the hint first; without a tray owner window the balloon is
  // dropped.
  if (winlib::TrayIcon* tray = TrayIconFor(hint))
    tray->ShowBalloon(std::string(title), std::string(text), BalloonFlags(icon), static_cast<UINT>(timeoutMs));
}

void WinHost::HideWindow(std::uintptr_t window) {
  if (window != 0 && IsWindow(AsWindow(window))) ShowWindow(AsWindow(window), SW_HIDE);
}

void WinHost::RestoreWindow(std::uintptr_t window) {
  HWND w = AsWindow(window);
  if (window == 0 || !IsWindow(w)) return;
  // Shown, raised, restored from minimized and then made foreground, in that order, so a window
  // sitting in the tray comes back on top.
  ShowWindow(w, SW_SHOW);
  BringWindowToTop(w);
  SendMessageA(w, WM_SYSCOMMAND, SC_RESTORE, 0);
  SetForegroundWindow(w);
}

// ---- Messages, workers, progress ----

void WinHost::ProcessMessages() {
  MSG msg;
  // Drains every waiting message without blocking; on WM_QUIT it posts the quit again with the
  // same exit code and returns, so the program's outer loop still ends.
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // left for the program's own loop
      return;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

void WinHost::HandleMessage() {
  MSG msg;
  // Blocks only when the queue is empty, then handles at most one message; WaitMessage can wake
  // without a message to take, and then the call returns having done nothing.
  if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) WaitMessage();
  if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return;
  if (msg.message == WM_QUIT) {
    PostQuitMessage(static_cast<int>(msg.wParam));
    return;
  }
  TranslateMessage(&msg);
  DispatchMessageA(&msg);
}

void WinHost::WaitForWorker(WorkerHandle worker) {
  // Waits without a time limit; a zero handle means no worker, and the call returns at once.
  if (worker != 0) WaitForSingleObject(reinterpret_cast<HANDLE>(worker), INFINITE);
}

void WinHost::SetProgressVariables(std::string_view text, int64_t position, int64_t max, int64_t min) {
  // The text is written on every call, even when the position is -1.
  DefineVariable(state_, "QARN_thProgressText", text, "Progress");
  // Position -1 changes the text only.
  if (position == -1) return;
  // Values are stored as decimal text under the Progress group, for example 42 becomes "42".
  DefineVariable(state_, "QARN_thProgress", std::to_string(position), "Progress");
  DefineVariable(state_, "QARN_thMax", std::to_string(max), "Progress");
  DefineVariable(state_, "QARN_thMin", std::to_string(min), "Progress");
}

void WinHost::RefreshDialogProgress(std::string_view, int64_t, int64_t, int64_t) {}

// ---- Process and system ----

void WinHost::EndProcess(int exitCode) { ExitProcess(static_cast<UINT>(exitCode)); }

std::string WinHost::ProgramPath() {
  char path[MAX_PATH + 1];
  // Truncates at MAX_PATH characters; n excludes the terminator, so the string carries no trailing
  // zero.
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  return std::string(path, n);
}

std::string WinHost::TempDir() {
  char path[MAX_PATH + 1];
  DWORD n = GetTempPathA(MAX_PATH, path);
  // A result above MAX_PATH is the size the path would need, not a length, so it gives an empty
  // string, as a zero result does.
  return n > 0 && n <= MAX_PATH ? std::string(path, n) : std::string();
}

bool WinHost::MayInstallForAllUsers() {
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID administrators = nullptr;
  // The SID of the built-in Administrators group; a failed allocation answers false.
  if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                &administrators))
    return false;
  BOOL member = FALSE;
  // A null token checks the calling thread's own token; a failed check counts as not a member.
  if (!CheckTokenMembership(nullptr, administrators, &member)) member = FALSE;
  FreeSid(administrators);
  return member != FALSE;
}

std::string WinHost::RegisteredOwner() { return CurrentVersionValue("RegisteredOwner"); }
std::string WinHost::RegisteredOrganization() { return CurrentVersionValue("RegisteredOrganization"); }

int64_t WinHost::ClockSecond() { return static_cast<int64_t>(std::time(nullptr)); }

std::string WinHost::DateText() {
  char text[128];
  int n = GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, text, sizeof text);
  // n counts the terminating zero, hence n - 1; a failed call returns 0 and gives an empty string.
  return n > 0 ? std::string(text, static_cast<size_t>(n - 1)) : std::string();
}

std::string WinHost::TimeText() {
  char text[128];
  int n = GetTimeFormatA(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, text, sizeof text);
  return n > 0 ? std::string(text, static_cast<size_t>(n - 1)) : std::string();
}

void WinHost::RebootSystem() {
  // A reboot callback from the options replaces the real restart.
  if (options_.reboot)
    options_.reboot();
  else
    RequestWindowsRestart();
}

// WM_NULL does nothing when dispatched; it only wakes the main thread from the wait in
// HandleMessage.
void WinHost::WakeMainThread() { PostThreadMessageA(mainThread_, WM_NULL, 0, 0); }

bool WinHost::BrowseForFolder(std::uintptr_t owner, std::string_view title, std::string& folder) {
  return pkw::BrowseForFolder(title, L"", folder, reinterpret_cast<HWND>(owner));
}

IInstallSystem& WinHost::InstallSystem() {
  // Made on first use and owned by the host; later calls return the same object.
  if (!installSystem_) installSystem_ = std::make_unique<WinInstallSystem>(*this, state_);
  return *installSystem_;
}

}  // namespace pkw
