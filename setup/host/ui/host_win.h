#pragma once
// The engine's host on Windows: message boxes (owner checked, stale owners dropped), the tray
// icon and its balloon, the restart request, the message pump and the system values the
// interpreter asks for. The setup program's start-up creates
// one and passes it to RunScript. The wizard dialogs belong to the dialog runtime; until it is
// plugged in, a modal dialog answers Next and a modeless one shows nothing.
#include <windows.h>
// IHost::MessageBox is the engine's name, not the Windows macro.
#undef MessageBox

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/engine_state.h"
#include "media/media_win.h"
#include "seams/host.h"
#include "msi/assemblies_win.h"
#include "system/automation_win.h"
#include "system/files_win.h"
#include "system/light_mode_win.h"
#include "system/plugins_win.h"
#include "system/processes_win.h"
#include "system/registry_win.h"
#include "system/security_win.h"
#include "system/system_probes_win.h"
#include "system/task_scheduler_win.h"
#include "ui/language_system_win.h"
#include "web/downloads_win.h"

namespace winlib {
class TrayIcon;
}

namespace pkw {

struct EngineState;

// Enables the shutdown privilege when the process token allows it, then asks Windows to
// restart. The answer is not looked at: the setup ends its run either way.
void RequestWindowsRestart();

class WinHost : public IHost, private IDialogs, private ITray, private ISystemInfo {
 public:
  struct Options {
    // Receives every setup log line; none: the lines are dropped.
    std::function<void(std::string_view)> log;
    // The restart request; none: RequestWindowsRestart. Tests put a recorder here.
    std::function<void()> reboot;
  };

  // The run's state, handed by the program's entry: the tray and balloon follow its silent
  // mode, and the installer run reads and updates its recorded actions.
  explicit WinHost(EngineState& state, Options options = {});
  ~WinHost() override;
  WinHost(const WinHost&) = delete;
  WinHost& operator=(const WinHost&) = delete;

  void Log(std::string_view line) override;

  int MessageBox(std::uintptr_t owner, std::string_view text, std::string_view caption, unsigned flags) override;
  // The dialog runtime once start-up has loaded the pages; until then the stand-ins below.
  IDialogs& Dialogs() override { return dialogs_ ? *dialogs_ : *this; }
  void UseDialogs(IDialogs* dialogs) { dialogs_ = dialogs; }
  ITray& Tray() override { return *this; }
  ISystemInfo& SystemInfo() override { return *this; }
  ISystemProbes& SystemProbes() override { return probes_; }
  IFiles& Files() override { return files_; }
  IProcesses& Processes() override { return processes_; }
  IDownloads& Downloads() override { return downloads_; }
  IMedia& Media() override { return media_; }
  WinMedia& WebMedia() { return media_; }
  IPlugins& Plugins() override { return plugins_; }
  ILightMode& LightMode() override { return lightMode_; }
  IScheduledTasks& TaskScheduler() override { return taskScheduler_; }
  IAssemblies& Assemblies() override { return assemblies_; }
  ISecurity& Security() override { return security_; }
  IAutomation& Automation() override { return automation_; }

  // The dialogs.
  void DetachDialog(std::string_view key) override;
  void FillDialogFromVariables(std::string_view key) override;
  void FreezePainting(std::uintptr_t window) override { LockWindowUpdate(reinterpret_cast<HWND>(window)); }
  std::uintptr_t ShowDialogWindow(std::string_view key, std::string_view name, bool modal,
                                  std::string& control) override;
  void HideDialog(std::string_view key) override;
  void FreeDialogs() override;
  bool CancelRequested() override { return cancelRequested_; }
  void SetCancelRequested(bool cancel) { cancelRequested_ = cancel; }
  void SetWorkerBusy(bool busy) override { workerBusy_ = busy; }
  std::uintptr_t ActiveWindowHandle() override { return activeWindow_; }
  void SetActiveWindowHandle(std::uintptr_t window) override { activeWindow_ = window; }
  void SetProgressVariables(std::string_view text, int64_t position, int64_t max, int64_t min) override;
  void RefreshDialogProgress(std::string_view text, int64_t position, int64_t max, int64_t min) override;
  bool BrowseForFolder(std::uintptr_t owner, std::string_view title, std::string& folder) override;

  // The tray.
  void ShowTrayIcon(std::string_view hint) override;
  void HideTrayIcon() override;
  // The icon is in the notification area now.
  bool TrayIconShown() const;
  void ShowBalloon(std::string_view title, std::string_view text, BalloonIcon icon, int timeoutMs,
                   std::string_view hint) override;
  void HideWindow(std::uintptr_t window) override;
  void RestoreWindow(std::uintptr_t window) override;
  void SetMinimizedToTray(bool minimized) override {
    minimizedToTray_ = minimized;
    if (trayState_) trayState_(minimized);
  }
  bool MinimizedToTray() const { return minimizedToTray_; }
  // Where the tray state goes as well: the dialog runtime, which defers showing a page while
  // the wizard sits in the tray. None: the state is only kept here.
  void FollowTrayState(std::function<void(bool)> minimizedToTray) { trayState_ = std::move(minimizedToTray); }
  // The window that handles the tray icon's clicks (the dialogs' helper form), asked for at
  // the first click: the icon's mouse events are passed on to it as the same message. None, or
  // no window: clicks do nothing.
  void SetTrayClickTarget(std::function<HWND()> target);
  ILanguageSystem& LanguageSystem() override { return languageSystem_; }
  IInstallSystem& InstallSystem() override;
  IRegistry& Registry() override { return registry_; }

  void ProcessMessages() override;
  void HandleMessage() override;
  void WaitForWorker(WorkerHandle worker) override;
  void WakeMainThread() override;

  void EndProcess(int exitCode) override;
  std::string ProgramPath() override;
  std::string TempDir() override;
  int64_t ClockSecond() override;
  std::string DateText() override;
  std::string TimeText() override;

  // System information.
  bool MayInstallForAllUsers() override;
  std::string RegisteredOwner() override;
  std::string RegisteredOrganization() override;
  void RebootSystem() override;

 private:
  // The hidden window that owns the tray icon; created on first use.
  HWND TrayOwner();
  winlib::TrayIcon* TrayIconFor(std::string_view hint);

  EngineState& state_;
  Options options_;
  DWORD mainThread_;  // the thread that made the host: the one that waits for the workers
  WinRegistry registry_;
  Win32LanguageSystem languageSystem_{state_.messages};
  WinProcesses processes_;
  WinSystemProbes probes_;
  WinFiles files_;
  WinLightMode lightMode_;
  WinTaskScheduler taskScheduler_;
  WinAssemblies assemblies_;
  WinSecurity security_;
  WinAutomation automation_;
  WebDownloads downloads_{state_.messages};
  WinMedia media_{*this, downloads_, state_.messages};
  WinPlugins plugins_;
  std::uintptr_t activeWindow_ = 0;
  IDialogs* dialogs_ = nullptr;
  bool cancelRequested_ = false;
  bool workerBusy_ = false;
  bool minimizedToTray_ = false;
  std::function<void(bool)> trayState_;
  HWND trayOwner_ = nullptr;
  std::unique_ptr<winlib::TrayIcon> tray_;
  std::string trayHint_;
  std::unique_ptr<IInstallSystem> installSystem_;
};

}  // namespace pkw
