#include "startup/setup_main_win.h"

#include <windows.h>

#include <exception>
#include <memory>

#include "entry_name.h"
#include "media/archive_wrap_win.h"
#include "msi/msi_run_text.h"
#include "pkw_api.h"
#include "core/engine_state.h"
#include "core/errors.h"
#include "system/file_utils_win.h"
#include "startup/crash_guard_win.h"
#include "startup/process_end_win.h"
#include "startup/support_folder_win.h"
#include "system/image_end.h"
#include "messages/language_names.h"
#include "ui/language_system_win.h"
#include "messages/messages.h"
#include "startup/overlay_reader.h"
#include "core/path_text.h"
#include "core/script_model.h"
#include "install/setup_run.h"
#include "script/script_run.h"
#include "startup/setup_command_line.h"
#include "log/setup_log.h"
#include "system/plugin_threads_win.h"
#include "system/plugins_win.h"
#include "system/shell_utils_win.h"
#include "startup/media_watchdogs_win.h"
#include "startup/startup_forms_win.h"
#include "startup/startup_paths.h"
#include "ui/host_win.h"
#include "forms/windows/dialog_runtime_win.h"
#include "messages/language_select.h"
#include "win32/ansi_case_win.h"
#include "win32/error.h"
#include "win32/handle.h"
#include "portable/runtime_error.h"

namespace pkw {

namespace {

// Message-table entries of the start-up's errors.

constexpr char kDisplayDialog[] = "Display Dialog";

// The windows of an interactive start; none in silent mode or with "update"/"updatesetup".
struct StartupWindows {
  std::unique_ptr<TSetupSplash> splash;
  std::unique_ptr<TSetupInit> init;

  HWND Owner() const { return init ? init->Handle() : nullptr; }
  void Step() {
    if (!init) return;
    init->StepProgress();
    init->Repaint();
    if (splash) splash->Repaint();
  }
  void Close() {
    init.reset();
    splash.reset();
  }
};
// Read by EndStartup, which the start-up steps and the ending paths call to end the process.
StartupWindows Windows;

// The run's state for the crash guard, which calls back without arguments; the entry hands it.
EngineState* CrashState = nullptr;

bool FileExistsA(const std::string& path) {
  const DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

void LogOneLine(std::string_view text) {
  std::string line(text);
  for (char& c : line)
    if (c == '\r' || c == '\n') c = ' ';
  WriteSetupLog("    " + line);
}

// The text goes into the log, and unless silent into an error box: an unattended run never
// waits for a click, and still says why it ended. The detail, when there is one, is for the
// log only.
void ReportStartupError(const EngineState& state, std::string_view text, HWND owner, std::string_view detail = {}) {
  LogOneLine(detail.empty() ? std::string(text) : std::string(text) + ": " + std::string(detail));
  if (state.run.SilentMode) return;
  const std::string body(text), caption = state.messages.WindowCaption();
  MessageBoxA(owner, body.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
}

// The support folder goes on every road out that made it, however deep the archive's entries.
// True when no support folder is left.
bool DeleteSupportDir(const EngineState& state) {
  const std::string& dir = state.paths.SupportDir;
  return dir.empty() || !FolderExists(dir) || RemoveSupportFolder(dir);
}

// A plug-in's library in the support folder keeps its file while it is loaded.
void DeleteSupportDirOnCrash() {
  UnloadPluginAfterCrash();
  if (!CrashState || DeleteSupportDir(*CrashState)) return;
  // A library that crashed in its own start is still the loader's, which cannot let it go while
  // the crashed thread holds its lock: the process ends next, so its image goes from under it.
  UnmapImagesFrom(CrashState->paths.SupportDir);
  RemoveSupportFolderAtEnd(CrashState->paths.SupportDir);
}

// Codes 13 to 16: the message (over the progress window when there is one), then the end.
[[noreturn]] void EndStartup(const EngineState& state, int exitCode, std::string_view text,
                             std::string_view detail = {}) {
  ReportStartupError(state, text, Windows.Owner(), detail);
  DeleteSupportDir(state);
  EndSetupProcess(exitCode);
}

// Why the support archive did not unpack: the archive library reports only a code, so a
// refused entry is found again by the library's own name rules.
std::string ArchiveFailureDetail(const StartupFiles& files, const std::string& errorText) {
  StringList names;
  std::string listError;
  if (ListArchive(files.supportArchive, "", listError, &names, nullptr, nullptr, nullptr, nullptr, nullptr)) {
    for (const std::string& name : names) {
      pkwlib::EntryPath path;
      const pkwlib::NameVerdict verdict = pkwlib::CheckEntryName(name, path);
      if (verdict != pkwlib::NameVerdict::Safe)
        return "entry \"" + name + "\" refused: " + pkwlib::NameVerdictText(verdict);
    }
  }
  static const struct {
    int32_t code;
    const char* text;
  } kReasons[] = {
      {kPkwArchiveNotFound, "the archive is missing"},
      {kPkwIllegalPath, "the support folder is no usable path"},
      {kPkwCannotOpen, "not a ZIP archive, an unsupported method or encryption, or a password is needed"},
      {kPkwDamaged, "the archive is damaged"},
      {kPkwChecksum, "an entry fails its checksum"},
      {kPkwUnsafeName, "an entry would land outside the support folder or on a device"},
      {kPkwWriteFailed, "a file in the support folder cannot be written"},
      {kPkwReadFailed, "the archive cannot be read"},
      {kPkwOutOfMemory, "out of memory"},
  };
  const std::string code = errorText.size() > 1 && errorText[0] == '#' ? errorText.substr(1) : std::string();
  for (const auto& reason : kReasons)
    if (code == std::to_string(reason.code)) return reason.text + std::string(" (") + errorText + ")";
  return errorText.empty() ? std::string("no reason given") : errorText;
}

// The script check ends the process inside the interpreter; the support folder goes with it.
class SetupHost : public WinHost {
 public:
  SetupHost(EngineState& state, Options options) : WinHost(state, std::move(options)), state_(state) {}
  void EndProcess(int exitCode) override {
    SettleExitCode(exitCode);
    DeleteSupportDir(state_);
    WinHost::EndProcess(exitCode);
  }

 private:
  const EngineState& state_;
};

// An administrator who asked for a log gets no unlogged run: a log that cannot be written ends
// the setup before it changes anything, as msiexec does with its error 1622.
void CheckRequestedLog(const EngineState& state) {
  const std::string& log = state.paths.LogFileName;
  if (log.empty()) return;
  std::string reason;
  if (UsableSetupLog(log, reason)) return;
  const std::string text = "Unable to write the setup log \"" + log + "\": " + reason;
  if (!state.run.SilentMode) {
    const std::string caption = state.messages.WindowCaption();
    MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
  }
  EndSetupProcess(kExitLogUnusable);
}

std::string TempFolder() {
  char buffer[MAX_PATH] = {};
  const DWORD n = GetTempPathA(MAX_PATH, buffer);
  return n > 0 && n < MAX_PATH ? std::string(buffer, n) : std::string();
}

// The language file travels behind pkw.lib's image; the user's language picks its block.
void LoadAppendedLanguageFile(EngineState& state, const StartupFiles& files) {
  const std::string library = files.exeDir + "pkw.lib";
  const winlib::unique_hmodule module(LoadLibraryA(library.c_str()));
  if (!module) return;
  const std::string langFile = state.paths.SetupTempDir + "lang.loc";
  if (CopyAppendedData(library, langFile, module.get(), 0)) {
    Win32LanguageSystem system(state.messages);
    try {
      LoadUserLanguageFile(state.messages, langFile, system);
    } catch (const EInOutError&) {
      // Unreadable right after writing it: the English texts stay.
    }
    DeleteFileA(langFile.c_str());
  }
}

// Returns whether the start is interactive (windows shown).
bool ApplyCommandLine(EngineState& state) {
  const SetupCommandLine c = ParseSetupCommandLine(GetCommandLineA());
  state.run.CommandLineTail = c.tail;
  state.run.SilentMode = c.silent;
  state.run.SilentSwitch = c.silent;
  state.paths.GpoPackagePath = c.gpoPackage;
  state.paths.SfxPackagePath = c.sfxPackage;
  state.paths.LogFileName = c.logFile;
  state.paths.InstalledSetupDirOverride = c.installedSetupDir;
  state.run.CommandLineOverrides.Clear();
  for (const std::string& s : c.overrides) state.run.CommandLineOverrides.Add(s);
  return !c.silent && !c.update;
}

void OpenStartupWindows(const EngineState& state, const StartupFiles& files) {
  const std::string picture = files.exeDir + "setup.bmp";
  if (FileExistsA(picture)) {
    try {
      Windows.splash = std::make_unique<TSetupSplash>(picture);
      Windows.splash->Show();
    } catch (const Exception&) {
      // A picture that does not load costs the splash, not the setup.
      Windows.splash.reset();
    }
  }
  Windows.init = std::make_unique<TSetupInit>(state.messages);
  if (Windows.splash)
    Windows.init->PlaceBelow(*Windows.splash);
  else
    Windows.init->CenterOnScreen();
  Windows.init->Show();
}

// Each page is built from its designer file by the dialog runtime; a missing or malformed file
// fails the start-up with the reader's error.
void LoadStartupDialog(StartupFiles& files, forms::DialogRuntime& dialogs, const std::string& key,
                       const std::string& designerFile) {
  try {
    dialogs.LoadDialog(key, designerFile);
  } catch (const winlib::RuntimeError& e) {
    throw Exception(e.what());
  }
  files.dialogs.push_back({key, designerFile});
}

void LoadStartupDialogs(const EngineState& state, StartupFiles& files, forms::DialogRuntime& dialogs) {
  files.dialogs.clear();
  const ScriptModel& script = state.script;
  const auto enabledDialog = [&](int k) { return script.Command(k) == kDisplayDialog && !script.Disabled(k); };
  int count = 0;
  for (int k = 0; k < script.Count(); ++k) count += enabledDialog(k);
  if (Windows.init) {
    Windows.init->SetProgress(0, count, 1);
    Windows.init->Repaint();
  }
  for (int k = 0; k < script.Count(); ++k) {
    if (!enabledDialog(k)) continue;
    const std::string& name = script.Param(k, 1);
    LoadStartupDialog(files, dialogs, std::to_string(k), state.paths.SupportDir + name + ".dfm");
    Windows.Step();
  }
}

// A properties file that a killed run of this product left holds recorded values, passwords
// among them: it goes as soon as the product code is known.
void RemoveStalePropertiesFile(const EngineState& state) {
  if (const std::optional<std::string> stale = PropertiesFilePath(state.paths.SetupTempDir, state.product.ProductCode))
    DeleteFileA(stale->c_str());
}

// The install script appended to the program, read into the engine state.
void ReadInstallScript(EngineState& state) {
  WriteSetupLog("    <StubSize>");
  const std::string program = ParamStrSafe(0);
  const std::string overlay = ReadAppendedData(program, GetModuleHandleA(nullptr));
  if (overlay.empty()) EndStartup(state, kExitNoInstallScript, kNoInstallScriptText);
  WriteSetupLog("    </StubSize>");
  // The install script is read from memory: no copy of it lies in the temporary folder where
  // another setup could meet it.
  WriteSetupLog("    <StubData>");
  WriteSetupLog("    </StubData>");

  WriteSetupLog("    <GlobalLists>");
  OverlayFillScriptModel(OverlayRead(overlay), state);
  WriteSetupLog("    </GlobalLists>");
  RemoveStalePropertiesFile(state);
}

// A support folder of this run's own in the temporary folder.
void MakeSupportDir(EngineState& state) {
  WriteSetupLog("    <SupportDir>");
  DWORD createError = ERROR_SUCCESS;
  std::string failed;
  const std::string dir = CreateSupportDir(state.paths.SetupTempDir, [&](const std::string& p) {
    if (CreateDirectoryA(p.c_str(), nullptr)) return FolderCreation::Created;
    createError = GetLastError();
    // A dangling link reads as nothing at all, but its name is taken just the same.
    if (createError == ERROR_ALREADY_EXISTS || createError == ERROR_FILE_EXISTS ||
        GetFileAttributesA(p.c_str()) != INVALID_FILE_ATTRIBUTES)
      return FolderCreation::NameTaken;
    failed = p;
    return FolderCreation::Failed;
  });
  if (dir.empty() && !failed.empty())
    throw Exception("Unable to create directory " + failed + "\\: " + winlib::SystemErrorText(createError));
  if (dir.empty()) throw Exception("No free support folder in " + state.paths.SetupTempDir);
  state.paths.SupportDir = dir;
  WriteSetupLog("    </SupportDir>");
}

// The support archive unpacked into the support folder and the package copied beside it.
void FillSupportDir(EngineState& state, const StartupFiles& files) {
  WriteSetupLog("    <ExtractArchive>");
  if (!FileExistsA(files.supportArchive))
    EndStartup(state, kExitNoSupportArchive, state.messages.Text(kMessageResourceNotFound));
  std::string archiveError;  // the extraction's own text, shown only as the failure's detail
  if (!ExtractArchiveEx(files.supportArchive, "", state.paths.SupportDir, true, true, archiveError))
    EndStartup(state, kExitSupportArchiveBroken, state.messages.Text(kMessageResourceDecompression),
               ArchiveFailureDetail(files, archiveError));
  WriteSetupLog("    </ExtractArchive>");

  WriteSetupLog("    <ExtractResource>");
  const std::string package = files.exeDir + files.exeName;
  if (!FileExistsA(package + ".msi") && !FileExistsA(package + ".msp"))
    EndStartup(state, kExitNoPackage, state.messages.Text(kMessageDatabaseNotFound));
  WriteSetupLog("    </ExtractResource>");
  WriteSetupLog("    <ResourcePath>");
  for (const char* ext : {".msi", ".msp"}) {
    const std::string target = state.paths.SupportDir + files.exeName + ext;
    if (CopyFileReplacing(package + ext, target)) SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  WriteSetupLog("    </ResourcePath>");

  state.paths.SetupDataDir = files.exeDir + "data\\";
}

// The wizard's pages loaded, then the script run with them; the pages go before the run ends.
void RunWithDialogs(EngineState& state, StartupFiles& files, WinHost& host) {
  WriteSetupLog("    <Dialogs>");
  forms::DialogRuntime dialogs(state, host.Files(),
                               {state.paths.SupportDir, [&state] { return static_cast<bool>(state.run.SilentMode); },
                                [&state] { return ActiveLanguage(state); },
                                [](std::string_view line) { WriteSetupLog("    " + std::string(line)); },
                                forms::kWatchdogPeriodMs, [&host] { return host.TrayIconShown(); },
                                [&host](std::uintptr_t owner, std::string_view title, std::string& folder) {
                                  return host.BrowseForFolder(owner, title, folder);
                                }});
  LoadStartupDialogs(state, files, dialogs);
  host.UseDialogs(&dialogs);
  host.SetTrayClickTarget([&dialogs] { return dialogs.Pool().hwnd(); });
  host.FollowTrayState([&dialogs](bool minimized) { dialogs.SetMinimizedToTray(minimized); });
  UseHelperFormWatchdogs(host.WebMedia(), &dialogs.Pool());
  // The pages go before the runtime does, whatever way the run ends.
  struct Unplug {
    WinHost& host;
    ~Unplug() {
      UseHelperFormWatchdogs(host.WebMedia(), nullptr);
      host.FollowTrayState({});
      host.SetTrayClickTarget({});
      host.UseDialogs(nullptr);
    }
  } unplug{host};
  WriteSetupLog("    </Dialogs>");
  Windows.Close();
  WriteSetupLog("  </SetupSplash>");

  WriteSetupLog("  <RunScript>");
  RunScript(host, state, nullptr, state.paths.SupportDir + files.exeName + ".msi");
  WriteSetupLog("  </RunScript>");
  WriteSetupLog("  <Free>");
  OverlayFillScriptModel(InstallScript{}, state);
  WriteSetupLog("  </Free>");
}

// Steps up to and including the script run; every error here ends the setup with 11.
void PrepareAndRun(EngineState& state, StartupFiles& files, WinHost& host) {
  ReadInstallScript(state);
  MakeSupportDir(state);
  FillSupportDir(state, files);
  RunWithDialogs(state, files, host);
}

void RemoveSupportDir(const EngineState& state) {
  WriteSetupLog("  <CachedSupportDir>");
  // A library still mapped from the folder (pinned by its plug-in, or held by a thread it left
  // running) goes with the folder at the process's end, when nothing can run in it any more.
  const std::string& dir = state.paths.SupportDir;
  if (!DeleteSupportDir(state) && !ImagesMappedFrom(dir)) RemoveSupportFolderAtEnd(dir);
  WriteSetupLog("  </CachedSupportDir>");
  WriteSetupLog("</Pakworth>");
}

}  // namespace

void SetupMain() {
  // The letter case of the system's code page, before the state below fills its first list.
  winlib::UseSystemAnsiCase();
  // The one engine state of the run; everything below is handed it. Static: the crash guard
  // and the plug-ins' callbacks may still reach it while the process ends.
  static EngineState state;
  CrashState = &state;
  InstallCrashGuard(DeleteSupportDirOnCrash, kExitInstallError);
  WatchProcessEnd(&state.paths.SupportDir, kExitInstallError);
  WatchPluginThreads(EndOnCrash);
  SetProcessAffinityMask(GetCurrentProcess(), 1);
  InitializeFileUtils();
  InitializeScriptExec(state);
  state.paths.SupportDir.clear();
  UseSetupLogFile(&state.paths.LogFileName);

  const std::string program = ParamStrSafe(0);
  const std::string_view fileName = ExtractFileNamePart(program);
  StartupFiles files;
  files.exeDir = std::string(ExtractFolderPart(program));
  files.exeName = std::string(fileName.substr(0, fileName.rfind('.')));
  state.paths.SetupTempDir = IncludeBackslash(TempFolder());
  if (!state.paths.SetupTempDir.empty()) ForceFolders(state.paths.SetupTempDir);

  LoadAppendedLanguageFile(state, files);
  files.supportArchive = files.exeDir + files.exeName + ".res";
  const bool interactive = ApplyCommandLine(state);
  CheckRequestedLog(state);

  SetupHost host(state, WinHost::Options{[](std::string_view line) { WriteSetupLog(line); }, {}});

  WriteSetupLog("<Pakworth>");
  WriteSetupLog("  <SetupSplash>");
  if (interactive) OpenStartupWindows(state, files);

  int exitCode = 0;
  try {
    PrepareAndRun(state, files, host);
    exitCode = state.run.ProcessExitCode;
  } catch (const std::exception& e) {
    Windows.Close();
    ReportStartupError(state, state.messages.Text(kMessageRuntimeErrorInInstall) + e.what(), nullptr);
    exitCode = kExitInstallError;
  } catch (...) {
    Windows.Close();
    ReportStartupError(state, state.messages.Text(kMessageRuntimeErrorInInstall) + "unknown error", nullptr);
    exitCode = kExitInstallError;
  }
  SettleExitCode(exitCode);
  RemoveSupportDir(state);
  EndSetupProcess(exitCode);
}

}  // namespace pkw
