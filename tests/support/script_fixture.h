#pragma once
// Test-only: readable script lines loaded into the script model, and a fake host that answers
// dialogs and message boxes from queues and records what the engine asked of it.
//
// Line form: Command|param 1|param 2|...   A leading "~" marks a disabled statement; a line
// without "|" has no parameter block.
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "install/components.h"
#include "core/engine_state.h"
#include "fake_assemblies.h"
#include "fake_files.h"
#include "fake_install_system.h"
#include "fake_light_mode.h"
#include "fake_iis.h"
#include "fake_media.h"
#include "fake_plugins.h"
#include "fake_registry.h"
#include "fake_security.h"
#include "fake_system.h"
#include "fake_task_scheduler.h"
#include "seams/host.h"
#include "messages/language_select.h"
#include "messages/messages.h"
#include "install/recorded_actions.h"
#include "install/run_entries.h"
#include "core/script_model.h"
#include "script/script_run.h"
#include "core/variables.h"

namespace pkw::test {

inline std::string FixtureGuid(int k) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "{00000000-0000-0000-0000-%012d}", k);
  return buf;
}

// Fills the script model's statements from the lines.
inline void LoadScript(EngineState& engine, const std::vector<std::string>& lines) {
  std::vector<Statement>& statements = engine.script.statements;
  statements.clear();
  for (int k = 0; k < static_cast<int>(lines.size()); ++k) {
    std::string_view line = lines[k];
    bool disabled = !line.empty() && line[0] == '~';
    if (disabled) line.remove_prefix(1);
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
      size_t bar = line.find('|', start);
      parts.emplace_back(line.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
      if (bar == std::string_view::npos) break;
      start = bar + 1;
    }
    statements.push_back({parts[0], FixtureGuid(k), disabled, "", {parts.begin() + 1, parts.end()}});
  }
}

// The language questions of a run without translations (the fake files hold none): English.
class NoLanguageSystem : public ILanguageSystem {
 public:
  int DefaultLangID(bool, bool) override { return 1033; }
  std::string LocaleEnglishLanguageName(int) override { return std::string(); }
  std::optional<int> ChooseLanguage(const std::vector<std::string>&, int preselected) override { return preselected; }
};

// Raised by the fake host's EndProcess; not a std::exception, so no statement boundary
// catches it.
struct ProcessEnded {
  int exitCode;
};

class FakeHost : public IHost, public IDialogs, public ITray, public ISystemInfo, public IProcesses, public IDownloads {
 public:
  std::vector<std::string> log;
  std::vector<std::string> boxes;  // text of every message box
  std::vector<std::string> boxCaptions;
  std::vector<unsigned> boxStyles;
  std::vector<std::uintptr_t> boxOwners;
  std::deque<int> boxAnswers;              // kIdOk when empty
  std::vector<std::string> dialogs;        // name of every dialog shown
  std::deque<int> dialogAnswers;           // kDialogNext when empty (modal dialogs)
  std::uintptr_t modelessWindow = 0x1234;  // returned for a modeless dialog
  std::vector<std::string> dialogCalls;    // "detach K", "lock W", "fill K", "show K modal|modeless", "hide K"
  std::string failingFill = "-";           // the key K whose "fill K" raises
  std::vector<std::string> trayCalls;      // "icon <hint>", "hide icon", "balloon ...", "hide window N", "restore N"
  bool minimizedToTray = false;
  int reboots = 0;
  ILanguageSystem* languageSystem = nullptr;  // none: a system without translations
  NoLanguageSystem noLanguages;
  int processMessagesCalls = 0;
  int handleMessageCalls = 0;
  int workerWaits = 0;
  std::vector<std::string> progress;   // "text|position" of every SetProgressVariables
  std::vector<std::string> refreshes;  // "text|position" of every RefreshDialogProgress
  std::uintptr_t activeWindow = 0;
  bool cancel = false;
  bool busy = false;
  std::vector<DownloadRequest> downloads;       // every DownloadFile request
  std::deque<DownloadOutcome> downloadAnswers;  // Failed when empty
  int64_t second = 0;

  void Log(std::string_view line) override { log.emplace_back(line); }
  int MessageBox(std::uintptr_t owner, std::string_view text, std::string_view caption, unsigned style) override {
    boxes.emplace_back(text);
    boxCaptions.emplace_back(caption);
    boxStyles.push_back(style);
    boxOwners.push_back(owner);
    if (boxAnswers.empty()) return kIdOk;
    int answer = boxAnswers.front();
    boxAnswers.pop_front();
    return answer;
  }
  void DetachDialog(std::string_view key) override { dialogCalls.push_back("detach " + std::string(key)); }
  void FillDialogFromVariables(std::string_view key) override {
    dialogCalls.push_back("fill " + std::string(key));
    if (key == failingFill) throw std::runtime_error("the dialog cannot be filled");
  }
  void FreezePainting(std::uintptr_t window) override { dialogCalls.push_back("lock " + std::to_string(window)); }
  std::uintptr_t ShowDialogWindow(std::string_view key, std::string_view name, bool modal,
                                  std::string& control) override {
    dialogCalls.push_back("show " + std::string(key) + (modal ? " modal" : " modeless"));
    dialogs.emplace_back(name);
    if (!modal) return modelessWindow;
    if (dialogAnswers.empty()) return kDialogNext;
    int answer = dialogAnswers.front();
    dialogAnswers.pop_front();
    if (answer == kDialogControl) control = controlName;
    return static_cast<std::uintptr_t>(answer);
  }
  std::string controlName = "Browse";
  void HideDialog(std::string_view key) override { dialogCalls.push_back("hide " + std::string(key)); }
  void FreeDialogs() override { log.emplace_back("(dialogs freed)"); }
  void ShowTrayIcon(std::string_view hint) override { trayCalls.push_back("icon " + std::string(hint)); }
  void HideTrayIcon() override {
    trayCalls.emplace_back("hide icon");
    if (!hideTrayIconFailure.empty()) throw std::runtime_error(hideTrayIconFailure);
  }
  std::string hideTrayIconFailure;  // HideTrayIcon throws this text unless it is empty
  void ShowBalloon(std::string_view title, std::string_view text, BalloonIcon icon, int timeoutMs,
                   std::string_view hint) override {
    trayCalls.push_back("balloon " + std::string(title) + "|" + std::string(text) + "|" +
                        std::to_string(static_cast<int>(icon)) + "|" + std::to_string(timeoutMs) + "|" +
                        std::string(hint));
  }
  void HideWindow(std::uintptr_t window) override { trayCalls.push_back("hide window " + std::to_string(window)); }
  void RestoreWindow(std::uintptr_t window) override { trayCalls.push_back("restore " + std::to_string(window)); }
  void SetMinimizedToTray(bool minimized) override { minimizedToTray = minimized; }
  ILanguageSystem& LanguageSystem() override { return languageSystem ? *languageSystem : noLanguages; }
  FakeInstallSystem system;
  IInstallSystem& InstallSystem() override { return system; }
  FakeRegistry registry;
  IRegistry& Registry() override { return registry; }
  FakeSystemProbes probes;
  // The package beside the setup program is there.
  FakeFiles fileSystem = [] {
    FakeFiles f;
    f.AddFile("C:\\setup\\pkwstub.msi");
    return f;
  }();
  ISystemProbes& SystemProbes() override { return probes; }
  IFiles& Files() override { return fileSystem; }
  IDialogs& Dialogs() override { return *this; }
  ITray& Tray() override { return *this; }
  ISystemInfo& SystemInfo() override { return *this; }
  IProcesses& Processes() override { return *this; }
  IDownloads& Downloads() override { return *this; }
  FakeMedia media;
  IMedia& Media() override {
    media.waitSteps = &mediaWaitSteps;
    return media;
  }
  FakeLightMode lightMode;
  ILightMode& LightMode() override {
    lightMode.files = &fileSystem;
    return lightMode;
  }
  FakeTaskScheduler taskScheduler;
  IScheduledTasks& TaskScheduler() override { return taskScheduler; }
  FakeAssemblies assemblies;
  IAssemblies& Assemblies() override { return assemblies; }
  FakeSecurity security;
  ISecurity& Security() override { return security; }
  FakeIis iis;
  IAutomation& Automation() override { return iis; }
  DownloadOutcome DownloadFile(const DownloadRequest& request, const DownloadProgress&) override {
    downloads.push_back(request);
    if (downloadAnswers.empty()) return {DownloadResult::Failed, "no answer queued"};
    DownloadOutcome answer = downloadAnswers.front();
    downloadAnswers.pop_front();
    return answer;
  }
  FakePlugins plugins;
  IPlugins& Plugins() override { return plugins; }
  void ProcessMessages() override { ++processMessagesCalls; }
  void HandleMessage() override {
    ++handleMessageCalls;
    ++mediaWaitSteps;
  }
  void WaitForWorker(WorkerHandle) override {
    ++workerWaits;
    ++mediaWaitSteps;
  }
  int mediaWaitSteps = 0;
  int wakes = 0;
  void WakeMainThread() override { ++wakes; }
  bool CancelRequested() override { return cancel; }
  void SetWorkerBusy(bool b) override { busy = b; }
  std::uintptr_t ActiveWindowHandle() override { return activeWindow; }
  void SetActiveWindowHandle(std::uintptr_t window) override { activeWindow = window; }
  void SetProgressVariables(std::string_view text, int64_t position, int64_t, int64_t) override {
    progress.push_back(std::string(text) + "|" + std::to_string(position));
  }
  void RefreshDialogProgress(std::string_view text, int64_t position, int64_t, int64_t) override {
    refreshes.push_back(std::string(text) + "|" + std::to_string(position));
  }
  std::deque<std::string> browseAnswers;  // a folder, or "" for cancel; cancel when empty
  std::vector<std::string> browseTitles;
  bool BrowseForFolder(std::uintptr_t, std::string_view title, std::string& folder) override {
    browseTitles.emplace_back(title);
    if (browseAnswers.empty()) return false;
    folder = browseAnswers.front();
    browseAnswers.pop_front();
    return !folder.empty();
  }
  void EndProcess(int exitCode) override { throw ProcessEnded{exitCode}; }
  std::string ProgramPath() override { return "C:\\setup\\pkwstub.exe"; }
  std::string TempDir() override { return "C:\\temp\\"; }
  bool MayInstallForAllUsers() override { return true; }
  std::string RegisteredOwner() override { return "Owner"; }
  std::string RegisteredOrganization() override { return "Org"; }
  int64_t ClockSecond() override { return second; }
  std::string DateText() override { return "01.02.2024"; }
  std::string TimeText() override { return "10:00:" + std::to_string(10 + second % 50); }
  void RebootSystem() override { ++reboots; }
  // Processes and services: the snapshot's file names, the top-level windows in Z order, the
  // windows asked to close, service states by "computer|service" (-1 when missing).
  std::vector<std::string> processNames;
  std::vector<TopLevelWindow> windows;
  std::vector<std::uintptr_t> closeRequests;
  std::map<std::string, int> serviceStates;
  std::vector<std::string> serviceQueries;  // "computer|service" as asked
  std::vector<std::string> ProcessFileNames() override { return processNames; }
  std::vector<TopLevelWindow> TopLevelWindows() override { return windows; }
  void AskWindowToClose(std::uintptr_t window) override { closeRequests.push_back(window); }
  int ServiceState(std::string_view computer, std::string_view service) override {
    const std::string key = std::string(computer) + "|" + std::string(service);
    serviceQueries.push_back(key);
    auto it = serviceStates.find(key);
    return it == serviceStates.end() ? -1 : it->second;
  }
  // Programs started: each request as the start saw it; each run reports the next result
  // (0 when none is queued) once programSteps wait steps have passed since its start, and is
  // waited for through the worker handle 0x5150.
  std::vector<RunAppRequest> shellRuns;
  std::vector<RunAsRequest> runAsRuns;
  std::deque<int32_t> programResults;
  int programSteps = 1;
  std::vector<bool> busyAtStart;  // the worker busy flag as each start found it
  class FakeProgramRun : public IProgramRun {
   public:
    FakeProgramRun(const FakeHost& host, int32_t result) : host_(host), result_(result), start_(host.WaitSteps()) {}
    std::uintptr_t Worker() const override { return 0x5150; }
    bool Finished() const override { return host_.WaitSteps() - start_ >= host_.programSteps; }
    int32_t Result() const override { return result_; }

   private:
    const FakeHost& host_;
    int32_t result_;
    int start_;
  };
  int WaitSteps() const { return handleMessageCalls + workerWaits; }
  std::unique_ptr<IProgramRun> NextProgramRun() {
    busyAtStart.push_back(busy);
    int32_t result = 0;
    if (!programResults.empty()) {
      result = programResults.front();
      programResults.pop_front();
    }
    return std::make_unique<FakeProgramRun>(*this, result);
  }
  std::unique_ptr<IProgramRun> StartShellRun(const RunAppRequest& request) override {
    shellRuns.push_back(request);
    return NextProgramRun();
  }
  std::unique_ptr<IProgramRun> StartRunAs(const RunAsRequest& request) override {
    runAsRuns.push_back(request);
    return NextProgramRun();
  }
  // The resume values under either hive's Run key, as "HKLM|HKCU name=command".
  std::vector<std::string> ResumeEntries() const {
    std::vector<std::string> entries;
    for (RegistryRoot root : {RegistryRoot::LocalMachine, RegistryRoot::CurrentUser}) {
      auto it = registry.registry.find({root, FakeRegistry::Trim(kRunKeyPath)});
      if (it == registry.registry.end()) continue;
      for (const auto& [name, command] : it->second)
        entries.push_back(std::string(root == RegistryRoot::LocalMachine ? "HKLM " : "HKCU ") + name + "=" + command);
    }
    return entries;
  }
};

inline constexpr const char* kFixturePackage = "C:\\setup\\pkwstub.msi";

// Resets what the engine keeps between runs: a fresh engine state (its message table too) and
// the language; the product title the fixtures' scripts are built for.
inline void ResetEngine(EngineState& engine) {
  ResetEngineState(engine);
  ResetLanguageState(engine);
  engine.product.ProductTitle = "TvDraft";
}

}  // namespace pkw::test
