#pragma once
// The dialog runtime behind the engine's dialog seam: the pages loaded by key at start-up,
// filled, shown modal (a message loop until a handler sets the result) or modeless, detached
// and hidden; position memory and centring after a size change; the text cache; the cancel,
// busy and worker flags; the progress variables and the progress refresh of the page on screen.
#include <windows.h>

#include <map>
#include <memory>
#include <string>

#include "forms/exchange/dialog_exchange.h"
#include "forms/windows/image_list_pool_win.h"
#include "forms/windows/page_window_win.h"
#include "seams/dialogs.h"

namespace pkw::forms {

// The page's system on Win32: file reads, free space, the cancel question, the folder browser,
// folders and drives, sounds, programs and the shell.
class Win32FormSystem : public IFormSystem {
 public:
  std::optional<std::string> ReadFile(std::string_view path) override;
  int64_t FreeBytes(std::string_view path) override;
  bool ConfirmCancel(std::string_view text, std::string_view caption) override;
  std::optional<std::string> BrowseForFolder() override;
  std::vector<std::string> ListFolders(std::string_view folder) override;
  std::vector<std::string> Drives() override;
  void PlaySoundFile(std::string_view path) override;
  void RunProgram(std::string_view commandLine) override;
  void ShellOpen(std::string_view target) override;

  HWND owner = nullptr;  // the page asking
};

class DialogRuntime : public IDialogs {
 public:
  struct Options {
    std::string supportDir;  // with a trailing backslash
    // Asked before each fill and show: the run may turn silent or change its language.
    std::function<bool()> silent;
    std::function<std::string()> language;
    // The setup log, for rule lines that are skipped and workers given up; may be empty.
    std::function<void(std::string_view)> log;
    // How long the media watchdogs wait after a cancel.
    UINT watchdogPeriodMs = kWatchdogPeriodMs;
    // The setup's tray icon is on show: a page minimised by its own button goes to the tray,
    // and a refused close restores from there. May be empty (no tray icon).
    std::function<bool()> trayIconShown;
    // The folder browser (owner window, title, the folder chosen; false when cancelled). May
    // be empty: no folder is ever chosen.
    std::function<bool(std::uintptr_t, std::string_view, std::string&)> browseForFolder;
    // The dots per inch the pages are scaled to; 0: the screen's.
    int screenDpi = 0;
  };

  // The run's state: the pages fill from it and write their choices into it. The pages find
  // their files through the host's files.
  DialogRuntime(EngineState& state, IFiles& files, Options options);
  ~DialogRuntime() override;
  DialogRuntime(const DialogRuntime&) = delete;
  DialogRuntime& operator=(const DialogRuntime&) = delete;

  // Loads the designer file (and its rule file, designerFile + ".pkwf") under key; a key
  // loaded before is replaced. Missing files, malformed designer files, unknown classes or
  // handlers raise winlib::RuntimeError naming the file. The page's windows are built when it
  // is first filled or shown (FindWindow builds them too).
  void LoadDialog(std::string_view key, const std::string& designerFile);
  Page* FindDialog(std::string_view key);
  PageWindow* FindWindow(std::string_view key);
  DialogShared& Shared() { return shared_; }

  void DetachDialog(std::string_view key) override;
  void FillDialogFromVariables(std::string_view key) override;
  void FreezePainting(std::uintptr_t window) override { LockWindowUpdate(reinterpret_cast<HWND>(window)); }
  std::uintptr_t ShowDialogWindow(std::string_view key, std::string_view name, bool modal,
                                  std::string& control) override;
  void HideDialog(std::string_view key) override;
  void FreeDialogs() override;
  bool CancelRequested() override { return shared_.cancelFlag; }
  void SetWorkerBusy(bool busy) override { shared_.workerBusy = busy; }
  std::uintptr_t ActiveWindowHandle() override { return reinterpret_cast<std::uintptr_t>(activeWindow_); }
  void SetActiveWindowHandle(std::uintptr_t window) override { activeWindow_ = reinterpret_cast<HWND>(window); }
  void SetProgressVariables(std::string_view text, int64_t position, int64_t max, int64_t min) override;
  bool BrowseForFolder(std::uintptr_t owner, std::string_view title, std::string& folder) override {
    return options_.browseForFolder && options_.browseForFolder(owner, title, folder);
  }
  void RefreshDialogProgress(std::string_view text, int64_t position, int64_t max, int64_t min) override;
  // The progress refresh with its full arguments (the page timer publishes the cancel flag).
  void Refresh(std::string_view text, bool publishCancel, int64_t position, int64_t max, int64_t min);
  void SetMinimizedToTray(bool minimized);
  // The tray icon clicked: the wizard back from the tray (a page deferred meanwhile shown and
  // restored), or the current page to the front; nothing without a page window.
  void RestoreFromTray();
  // The hidden helper form (feature images and popup menu, tray clicks, media watchdogs).
  TImageListPool& Pool() { return *pool_; }
  // The node the feature popup menu acts on: the tree component's node at path on the page
  // loaded under key (the feature tree's right click sets it before the menu opens).
  void SetFeaturePopupNode(std::string_view key, int tree, std::vector<int> node);

 private:
  struct Entry {
    std::string key;  // as loaded
    std::unique_ptr<Page> page;
    std::unique_ptr<PageWindow> window;  // none until first needed
  };
  Entry* Find(std::string_view key);
  PageWindow& WindowOf(Entry& e);
  void ShowOrDefer(Entry& e);
  bool TrayIconShown() const { return options_.trayIconShown && options_.trayIconShown(); }
  void Minimized();
  void CloseRefused();
  void HideEntry(Entry& e);
  void Follow();

  Options options_;
  DialogShared shared_;
  Win32FormSystem system_;
  PageExchange exchange_;
  std::map<std::string, Entry> dialogs_;  // key upper-case
  std::string currentKey_;
  HWND activeWindow_ = nullptr;
  Entry* previous_ = nullptr;
  HWND previousHandle_ = nullptr;
  HWND detachedHandle_ = nullptr;
  int lastLeft_ = 0, lastTop_ = 0, lastWidth_ = 0, lastHeight_ = 0;
  bool sizeChanged_ = true;
  bool minimizedToTray_ = false;
  Entry* deferred_ = nullptr;
  std::unique_ptr<TImageListPool> pool_;
};

}  // namespace pkw::forms
