#include "startup/setup_main_win.h"

#include <windows.h>

#include <exception>
#include <memory>

#include "media/archive_wrap_win.h"
#include "core/engine_state.h"
#include "core/errors.h"
#include "system/file_utils_win.h"
#include "startup/image_end.h"
#include "messages/language_names.h"
#include "ui/language_system_win.h"
#include "messages/messages.h"
#include "startup/overlay_reader.h"
#include "core/path_text.h"
#include "script/script_model.h"
#include "script/script_run.h"
#include "startup/setup_command_line.h"
#include "startup/setup_log.h"
#include "system/shell_utils_win.h"
#include "startup/startup_forms_win.h"
#include "startup/startup_paths.h"
#include "ui/host_win.h"

namespace pkw {

std::string SetupExeDir;
std::string SetupExeName;
std::string SupportArchive;
std::string SupportArchiveError;
std::vector<LoadedDialog> StartupDialogs;

std::string AddTrailingBackslash(std::string_view path) {
  std::string s(path);
  if (!s.empty() && s.back() != '\\') s += '\\';
  return s;
}

namespace {

// Message-table entries of the start-up's errors.
constexpr int kMsgResourceNotFound = 2;
constexpr int kMsgResourceDecompression = 3;
constexpr int kMsgDatabaseNotFound = 4;
constexpr int kMsgRuntimeErrorInInstall = 5;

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
StartupWindows Windows;

bool FileExistsA(const std::string& path) {
  const DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// An error box, or in silent mode the same text as a log line: an unattended run never waits
// for a click.
void ReportStartupError(std::string_view text, HWND owner) {
  if (Engine().run.SilentMode) {
    std::string line(text);
    for (char& c : line)
      if (c == '\r' || c == '\n') c = ' ';
    WriteSetupLog("    " + line);
    return;
  }
  const std::string body(text), caption = WindowCaption();
  MessageBoxA(owner, body.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
}

// Codes 13 to 16: the message (over the progress window when there is one), then the end,
// without clean-up.
[[noreturn]] void EndStartup(int exitCode, std::string_view text) {
  ReportStartupError(text, Windows.Owner());
  ExitProcess(static_cast<UINT>(exitCode));
}

std::string TempFolder() {
  char buffer[MAX_PATH] = {};
  const DWORD n = GetTempPathA(MAX_PATH, buffer);
  return n > 0 && n < MAX_PATH ? std::string(buffer, n) : std::string();
}

// The language file travels behind pkw.lib's image; the user's language picks its block.
void LoadAppendedLanguageFile() {
  const std::string library = SetupExeDir + "pkw.lib";
  HMODULE module = LoadLibraryA(library.c_str());
  if (module == nullptr) return;
  const std::string langFile = Engine().paths.SetupTempDir + "lang.loc";
  if (CopyAppendedData(library, langFile, module, 0)) {
    Win32LanguageSystem system;
    try {
      LoadLanguageFile(langFile, LCIDToLanguageName(system.DefaultLangID(true, true), system));
    } catch (const EInOutError&) {
      // Unreadable right after writing it: the English texts stay.
    }
    DeleteFileA(langFile.c_str());
  }
  FreeLibrary(module);
}

// Returns whether the start is interactive (windows shown).
bool ApplyCommandLine() {
  const SetupCommandLine c = ParseSetupCommandLine(GetCommandLineA());
  Engine().run.CommandLineTail = c.tail;
  Engine().run.SilentMode = c.silent;
  Engine().paths.GpoPackagePath = c.gpoPackage;
  Engine().paths.SfxPackagePath = c.sfxPackage;
  Engine().paths.LogFileName = c.logFile;
  Engine().paths.InstalledSetupDirOverride = c.installedSetupDir;
  Engine().run.CommandLineOverrides.Clear();
  for (const std::string& s : c.overrides) Engine().run.CommandLineOverrides.Add(s);
  return !c.silent && !c.update;
}

void OpenStartupWindows() {
  const std::string picture = SetupExeDir + "setup.bmp";
  if (FileExistsA(picture)) {
    try {
      Windows.splash = std::make_unique<TSetupSplash>(picture);
      Windows.splash->Show();
    } catch (const Exception&) {
      // A picture that does not load costs the splash, not the setup.
      Windows.splash.reset();
    }
  }
  Windows.init = std::make_unique<TSetupInit>();
  if (Windows.splash) Windows.init->PlaceBelow(*Windows.splash);
  else Windows.init->CenterOnScreen();
  Windows.init->Show();
}

// Until the dialog runtime joins the program: a dialog "loads" when its designer file and
// rule file are there, as the runtime will need them; a missing one fails the start-up.
void LoadStartupDialog(const std::string& key, const std::string& designerFile) {
  for (const std::string& file : {designerFile, designerFile + ".pkwf"}) {
    if (!FileExistsA(file)) throw Exception("Cannot open file \"" + file + "\". The system cannot find the file specified");
  }
  StartupDialogs.push_back({key, designerFile});
}

void LoadStartupDialogs() {
  StartupDialogs.clear();
  const ScriptLists script = ScriptLists::Global();
  const auto enabledDialog = [&](int k) { return script.Command(k) == kDisplayDialog && !script.Disabled(k); };
  int count = 0;
  for (int k = 0; k < script.Count(); ++k) count += enabledDialog(k);
  if (Windows.init) {
    Windows.init->SetProgress(0, count, 1);
    Windows.init->Repaint();
  }
  for (int k = 0; k < script.Count(); ++k) {
    if (!enabledDialog(k)) continue;
    const std::string name = GetStatementParam(Script().ParameterLists(), script.Id(k), 1);
    LoadStartupDialog(std::to_string(k), Engine().paths.SupportDir + name + ".dfm");
    Windows.Step();
  }
}

// Steps up to and including the script run; every error here ends the setup with 11.
void PrepareAndRun(WinHost& host) {
  WriteSetupLog("    <StubSize>");
  const std::string program = ParamStrSafe(0);
  const std::string overlay = ReadAppendedData(program, GetModuleHandleA(nullptr));
  if (overlay.empty()) EndStartup(kExitNoInstallScript, kNoInstallScriptText);
  WriteSetupLog("    </StubSize>");
  // The install script is read from memory: no copy of it lies in the temporary folder where
  // another setup could meet it.
  WriteSetupLog("    <StubData>");
  WriteSetupLog("    </StubData>");

  WriteSetupLog("    <GlobalLists>");
  OverlayFillScriptModel(OverlayRead(overlay));
  WriteSetupLog("    </GlobalLists>");

  WriteSetupLog("    <SupportDir>");
  const std::string dir = ChooseSupportDir(Engine().paths.SetupTempDir, [](const std::string& p) { return FolderExists(p); });
  if (dir.empty()) throw Exception("No free support folder in " + Engine().paths.SetupTempDir);
  if (!CreateDirectoryA(dir.c_str(), nullptr)) throw Exception("Unable to create directory " + dir);
  Engine().paths.SupportDir = dir;
  WriteSetupLog("    </SupportDir>");

  WriteSetupLog("    <ExtractArchive>");
  if (!FileExistsA(SupportArchive)) EndStartup(kExitNoSupportArchive, SetupMessage(kMsgResourceNotFound));
  SupportArchiveError.clear();
  if (!ExtractArchiveEx(SupportArchive, "", Engine().paths.SupportDir, true, true, SupportArchiveError))
    EndStartup(kExitSupportArchiveBroken, SetupMessage(kMsgResourceDecompression));
  WriteSetupLog("    </ExtractArchive>");

  WriteSetupLog("    <ExtractResource>");
  const std::string package = SetupExeDir + SetupExeName;
  if (!FileExistsA(package + ".msi") && !FileExistsA(package + ".msp"))
    EndStartup(kExitNoPackage, SetupMessage(kMsgDatabaseNotFound));
  WriteSetupLog("    </ExtractResource>");
  WriteSetupLog("    <ResourcePath>");
  for (const char* ext : {".msi", ".msp"}) {
    const std::string target = Engine().paths.SupportDir + SetupExeName + ext;
    if (CopyFileA((package + ext).c_str(), target.c_str(), FALSE))
      SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  WriteSetupLog("    </ResourcePath>");

  Engine().paths.SetupDataDir = SetupExeDir + "data\\";

  WriteSetupLog("    <Dialogs>");
  LoadStartupDialogs();
  WriteSetupLog("    </Dialogs>");
  Windows.Close();
  WriteSetupLog("  </SetupSplash>");

  WriteSetupLog("  <RunScript>");
  RunScript(host, ScriptLists::Global(), nullptr, Engine().paths.SupportDir + SetupExeName + ".msi");
  WriteSetupLog("  </RunScript>");
  WriteSetupLog("  <Free>");
  OverlayFillScriptModel(InstallScript{});
  WriteSetupLog("  </Free>");
}

void RemoveSupportDir() {
  WriteSetupLog("  <CachedSupportDir>");
  if (!Engine().paths.SupportDir.empty() && FolderExists(Engine().paths.SupportDir)) {
    // A file still held open by a scanner gets its chance to go on a later pass.
    for (int pass = 0; pass < 3; ++pass) EmptyFolder(Engine().paths.SupportDir, true);
    RemoveDirectoryA(Engine().paths.SupportDir.c_str());
  }
  WriteSetupLog("  </CachedSupportDir>");
  WriteSetupLog("</Pakworth>");
}

}  // namespace

void SetupMain() {
  SetProcessAffinityMask(GetCurrentProcess(), 1);
  InitializeFileUtils();
  InitializeScriptExec();
  Engine().paths.SupportDir.clear();

  const std::string program = ParamStrSafe(0);
  const std::string_view fileName = ExtractFileNamePart(program);
  SetupExeDir = std::string(ExtractFolderPart(program));
  SetupExeName = std::string(fileName.substr(0, fileName.rfind('.')));
  Engine().paths.SetupTempDir = AddTrailingBackslash(TempFolder());
  if (!Engine().paths.SetupTempDir.empty()) ForceFolders(Engine().paths.SetupTempDir);

  LoadAppendedLanguageFile();
  SupportArchive = SetupExeDir + SetupExeName + ".res";
  const bool interactive = ApplyCommandLine();

  WinHost host(WinHost::Options{[](std::string_view line) { WriteSetupLog(line); }, {}});

  WriteSetupLog("<Pakworth>");
  WriteSetupLog("  <SetupSplash>");
  if (interactive) OpenStartupWindows();

  int exitCode = 0;
  try {
    PrepareAndRun(host);
    exitCode = Engine().run.ProcessExitCode;
  } catch (const std::exception& e) {
    Windows.Close();
    ReportStartupError(SetupMessage(kMsgRuntimeErrorInInstall) + e.what(), nullptr);
    exitCode = kExitInstallError;
  } catch (...) {
    Windows.Close();
    ReportStartupError(SetupMessage(kMsgRuntimeErrorInInstall) + "unknown error", nullptr);
    exitCode = kExitInstallError;
  }
  RemoveSupportDir();
  ExitProcess(static_cast<UINT>(exitCode));
}

}  // namespace pkw
