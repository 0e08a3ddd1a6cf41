// The Windows Installer run on its worker thread, the message handler the installer calls,
// and the wait of the main thread.
#include "msi/msi_thread_win.h"

#include <windows.h>
// IHost::MessageBox is the engine's name, not the Windows macro.
#undef MessageBox

#include <atomic>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/engine_state.h"
#include "system/file_utils_win.h"
#include "install/installed_state.h"
#include "messages/messages.h"
#include "msi/install_check_win.h"
#include "msi/msi_api_win.h"
#include "msi/msi_message_handler.h"
#include "msi/msi_package_edits_win.h"
#include "msi/msi_run_system_win.h"
#include "msi/msi_run_text.h"
#include "core/path_text.h"
#include "portable/scope_exit.h"
#include "portable/string_list.h"
#include "install/recorded_actions.h"
#include "core/script_model.h"
#include "script/script_run.h"
#include "log/setup_log.h"
#include "core/variables.h"
#include "win32/handle.h"
#include "win32/thread.h"

namespace pkw {

namespace {

constexpr int kMessageGeneralFailure = 19;
constexpr std::string_view kContext = "Windows Installer";
// Every log mode from fatal exits to extra debug information except files-in-use.
constexpr DWORD kLogModes = 0x3FDF;
// Every message from fatal exit to show-dialog except the files-in-use ones.
constexpr DWORD kMessageFilter = 0x7FDF;
// No user interface of the installer's own but source resolution. An unattended run gets
// none at all: a missing source would open the installer's browse dialog and wait for an
// answer nobody gives; the run fails instead.
constexpr auto kUiLevel = static_cast<INSTALLUILEVEL>(INSTALLUILEVEL_NONE | INSTALLUILEVEL_SOURCERESONLY);
constexpr auto kSilentUiLevel = INSTALLUILEVEL_NONE;

// The run's parameters. The main thread fills them before the thread starts and reads the
// outcome after the thread has finished; both hold the object, so neither outlives it.
struct InstallerRun {
  IHost* host = nullptr;
  IInstallSystem* system = nullptr;
  InstallerRunRequest request;  // install is set for an advertise run too
  std::uintptr_t boxOwner = 0;
  bool silent = false;
  DWORD mainThreadId = 0;
  std::string tempDir;             // the host's temporary folder, asked for on the main thread
  winlib::unique_handle finished;  // manual reset, set once the thread is done

  // Computed by the thread.
  std::string msiDir;
  std::string dataDir;
  std::string patchSourceDir;
  std::string mediaFolder;

  bool rebootNeeded = false;
  bool runFailed = false;
  std::string runErrorText;
  // A removal that undoes a cancelled install: its messages do not cancel it in turn.
  std::atomic<bool> undoing = false;
  bool targetExisted = false;  // the install folder was there before the run
};

bool HoldsBlank(std::string_view s) { return s.find(' ') != std::string_view::npos; }

bool CancelledFlag() { return GetVariable("QARN_thCancelled") == "TRUE"; }

// A file of this run that goes away with it, whichever way the run ends.
class RunFile {
 public:
  RunFile() = default;
  explicit RunFile(std::string path) : path_(std::move(path)) {}
  RunFile(const RunFile&) = delete;
  RunFile& operator=(const RunFile&) = delete;
  ~RunFile() { Remove(); }
  const std::string& Path() const { return path_; }
  void Remove() {
    if (!path_.empty()) DeleteFileA(path_.c_str());
  }

 private:
  std::string path_;
};

// One piece of the installer's log decoded: how many of its bytes were used. A piece that
// ends inside a character (an odd byte or a lone high surrogate of UTF-16, a lead byte of a
// double-byte code page) leaves that character to the next one; the last piece uses all,
// dropping an odd byte of UTF-16.
size_t DecodeInstallerLogPiece(std::string_view bytes, bool utf16, bool last, std::wstring& wide) {
  wide.clear();
  if (utf16) {
    const auto unit = [bytes](size_t i) {
      return static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) |
                                  (static_cast<unsigned char>(bytes[i + 1]) << 8));
    };
    size_t whole = bytes.size() & ~size_t{1};
    if (!last && whole >= 2 && unit(whole - 2) >= 0xD800 && unit(whole - 2) <= 0xDBFF) whole -= 2;
    wide.resize(whole / 2);
    for (size_t i = 0; i < wide.size(); ++i) wide[i] = unit(2 * i);
    return last ? bytes.size() : whole;
  }
  size_t whole = bytes.size();
  for (size_t i = 0; !last && i < bytes.size(); ++i) {
    if (!IsDBCSLeadByte(static_cast<BYTE>(bytes[i]))) continue;
    if (i + 1 == bytes.size()) whole = i;
    ++i;
  }
  const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(whole), nullptr, 0);
  wide.resize(static_cast<size_t>(n > 0 ? n : 0));
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(whole), wide.data(), n);
  return whole;
}

}  // namespace

void AppendInstallerLog(const std::string& installerLog) {
  if (Engine().paths.LogFileName.empty()) return;
  winlib::unique_file file(CreateFileA(installerLog.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;
  constexpr DWORD kPiece = 64 * 1024;
  std::string bytes;  // what the last piece left over, then the next piece
  std::wstring wide, lines;
  bool first = true, utf16 = false, afterCr = false;
  for (;;) {
    const size_t carried = bytes.size();
    bytes.resize(carried + kPiece);
    DWORD got = 0;
    if (!ReadFile(file.get(), bytes.data() + carried, kPiece, &got, nullptr)) got = 0;
    bytes.resize(carried + got);
    const bool last = got == 0;
    if (first) {
      first = false;
      utf16 = InstallerLogIsUtf16(bytes);
      if (utf16 && bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') bytes.erase(0, 2);
    }
    bytes.erase(0, DecodeInstallerLogPiece(bytes, utf16, last, wide));
    // The installer may end its lines with LF alone; the setup log's lines end with CR LF. A CR
    // that ends one piece pairs with the LF that opens the next.
    lines.clear();
    for (wchar_t c : wide) {
      if (c == L'\n' && !afterCr) lines += L'\r';
      lines += c;
      afterCr = c == L'\r';
    }
    if (!lines.empty() && !AppendSetupLogText(lines)) return;  // the setup log's errors only lose lines
    if (last) return;
  }
}

namespace {

// The properties file holds the recorded values, passwords among them: only the current user
// and the system (the installer's service reads it as the system) may open it, and nothing is
// inherited from the temporary folder. A file of that name is replaced, since creating over an
// existing file would keep that file's access.
bool WritePrivateFile(const std::string& path, std::string_view bytes) {
  HANDLE tokenHandle = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &tokenHandle)) return false;
  const winlib::unique_handle token(tokenHandle);
  DWORD size = 0;
  GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> userInfo(size ? size : 1);
  if (!GetTokenInformation(token.get(), TokenUser, userInfo.data(), size, &size)) return false;
  PSID user = reinterpret_cast<TOKEN_USER*>(userInfo.data())->User.Sid;
  unsigned char systemSid[SECURITY_MAX_SID_SIZE];
  DWORD systemSize = sizeof systemSid;
  if (!CreateWellKnownSid(WinLocalSystemSid, nullptr, systemSid, &systemSize)) return false;

  const DWORD aclSize =
      sizeof(ACL) + 2 * (sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD)) + GetLengthSid(user) + GetLengthSid(systemSid);
  std::vector<unsigned char> aclBuffer(aclSize);
  PACL acl = reinterpret_cast<PACL>(aclBuffer.data());
  SECURITY_DESCRIPTOR sd;
  if (!InitializeAcl(acl, aclSize, ACL_REVISION) || !AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, user) ||
      !AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, systemSid) ||
      !InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION) ||
      !SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE) ||
      !SetSecurityDescriptorControl(&sd, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
    return false;
  SECURITY_ATTRIBUTES attributes{sizeof attributes, &sd, FALSE};

  if (!DeleteFileA(path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) return false;
  const winlib::unique_file file(
      CreateFileA(path.c_str(), GENERIC_WRITE, 0, &attributes, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  DWORD written = 0;
  const DWORD length = static_cast<DWORD>(bytes.size());
  return WriteFile(file.get(), bytes.data(), length, &written, nullptr) && written == length;
}

// The installer's messages go to the run's handler; boxes belong to the dialog on screen.
INT WINAPI MsiUIHandler(LPVOID context, UINT messageType, LPCSTR message) {
  try {
    auto* run = static_cast<InstallerRun*>(context);
    const MsiMessageHandler::ShowBox box = [run](std::string_view text, std::string_view caption, unsigned style) {
      return run ? run->host->MessageBox(run->boxOwner, text, caption, style) : 0;
    };
    const MsiMessageHandler::ProgressCallback progress = MsiProgressCallback;
    const MsiMessageHandler::ProgressCallback undoProgress = [](std::string_view text, int64_t position, int64_t max,
                                                                int64_t min) {
      MsiProgressCallback(text, position, max, min);
      return true;
    };
    return InstallerMessageHandler().Handle(messageType, message ? message : "", box,
                                            run ? (run->undoing ? &undoProgress : &progress) : nullptr);
  } catch (...) {
    return 0;  // nothing may unwind into msi.dll
  }
}

// The installer's user interface replaced by the handler for the run, and given back after.
class InstallerUiScope {
 public:
  explicit InstallerUiScope(InstallerRun& run) {
    previousLevel_ = Msi().SetInternalUI(run.silent ? kSilentUiLevel : kUiLevel, nullptr);
    Msi().SetExternalUIA(MsiUIHandler, kMessageFilter, &run);
  }
  ~InstallerUiScope() {
    Msi().SetExternalUIA(nullptr, 0, nullptr);
    Msi().SetInternalUI(previousLevel_, nullptr);
  }
  InstallerUiScope(const InstallerUiScope&) = delete;
  InstallerUiScope& operator=(const InstallerUiScope&) = delete;

 private:
  INSTALLUILEVEL previousLevel_ = INSTALLUILEVEL_DEFAULT;
};

// The installer logs into its own file while it runs: it would write over the setup log from
// its start rather than append.
class InstallerLogScope {
 public:
  explicit InstallerLogScope(std::string path) : file_(std::move(path)) {
    file_.Remove();
    Msi().EnableLogA(kLogModes, file_.Path().c_str(), INSTALLLOGATTRIBUTES_FLUSHEACHLINE);
  }
  ~InstallerLogScope() {
    try {
      Msi().EnableLogA(0, nullptr, 0);
      AppendInstallerLog(file_.Path());
    } catch (const std::exception& e) {
      WriteSetupLog(std::string("    The installer's log was not appended: ") + e.what());
    }
  }
  InstallerLogScope(const InstallerLogScope&) = delete;
  InstallerLogScope& operator=(const InstallerLogScope&) = delete;

 private:
  RunFile file_;
};

bool AdminCacheExists(const InstallerRun& run, bool advertise) {
  if (advertise || !IsBracedGuid(Engine().product.RevisionCode)) return false;
  const std::string root = GetEngineCacheRoot(*run.system, TextToBool(GetVariable("ALLUSERS")));
  return !root.empty() && run.system->FolderExists(root + Engine().product.RevisionCode + "\\__ad");
}

void WriteRunHeader(const InstallerRun& run) {
  InstallerRunHeader header;
  header.caption = WindowCaption();
  header.now = run.host->DateText() + " " + run.host->TimeText();
  header.variables = winlib::ParseCommaText(run.request.variables).items;
  header.properties = winlib::ParseCommaText(run.request.parLines).items;
  header.hiddenProperties = HiddenPropertyNames(Engine().run);
  header.packagePath = run.request.packagePath;
  header.productCode = run.request.productCode;
  header.dataDir = run.dataDir;
  header.mediaDir = run.mediaFolder;
  header.packageDir = run.msiDir;
  WriteSetupLogHeader(header);
}

// Removal without the installer's command line (Windows before NT): properties on the opened
// package, then its INSTALL action.
unsigned LegacyRemove(InstallerRun& run, const InstallerCommandInput& input, BusyInstallerRetry& retry) {
  MsiHandle package;
  unsigned code = Msi().OpenPackageA(run.request.packagePath.c_str(), package.put());
  if (code != ERROR_SUCCESS) return code;
  auto set = [&](const char* name, const std::string& value) {
    Msi().SetPropertyA(package.get(), name, value.c_str());
  };
  auto quoted = [&](const std::string& folder) { return input.quoteDataDirs ? "\"" + folder + "\"" : folder; };
  set("ALLUSERS", input.allUsers == "TRUE" ? "1" : "");
  set("REMOVE", "ALL");
  set("SRCDIR", quoted(input.dataDir));
  set("SOURCELIST", InstallerSourceList(input));
  set("MEDIAPACKAGEPATH", quoted(input.mediaFolder));
  set("REBOOT", "R");
  do code = Msi().DoActionA(package.get(), "INSTALL");
  while (!retry.RetryBusyInstaller(code));
  if (code == ERROR_SUCCESS &&
      (Msi().GetMode(package.get(), MSIRUNMODE_REBOOTATEND) || Msi().GetMode(package.get(), MSIRUNMODE_REBOOTNOW)))
    run.rebootNeeded = true;
  return code;
}

// This system's installer may finish a run whose handler answered Cancel. A first install
// that the user cancelled is removed again, so the cancel leaves nothing installed; a product
// installed before the run is left as the run made it.
unsigned UndoCancelledInstall(InstallerRun& run, const InstallerCommandInput& input, unsigned code) {
  const InstallerRunRequest& rq = run.request;
  if (code == ERROR_INSTALL_USEREXIT || input.installedForUser || rq.applyPatch || !rq.install) return code;
  if (run.system->QueryProductState(rq.productCode) != INSTALLSTATE_DEFAULT) return ERROR_INSTALL_USEREXIT;
  run.undoing = true;
  const std::string line = InstallerCommandLine(InstallerRunKind::Remove, input);
  const unsigned removed = Msi().InstallProductA(rq.packagePath.c_str(), line.c_str());
  run.undoing = false;
  WriteSetupLog("    Cancelled install removed again: " + std::to_string(removed));
  // The installer may leave the install folder it made, empty; one that was there before stays.
  if (!run.targetExisted && !rq.targetDir.empty()) run.system->RemoveEmptyFolder(rq.targetDir);
  return ERROR_INSTALL_USEREXIT;
}

// The installer call of the run's kind; the outcome into the run.
void CallInstaller(InstallerRun& run, const InstallerCommandInput& input) {
  const InstallerRunRequest& rq = run.request;
  BusyInstallerRetry::Hooks hooks;
  hooks.sleep = [](int ms) { Sleep(static_cast<DWORD>(ms)); };
  hooks.cancelled = CancelledFlag;
  hooks.progress = [&run](std::string_view text) { run.host->Dialogs().SetProgressVariables(text, 100, 100, 0); };
  BusyInstallerRetry retry(run.silent, std::move(hooks));
  unsigned code = ERROR_SUCCESS;
  bool onlyZeroSucceeds = false;
  if (rq.applyPatch) {
    const std::string line = InstallerCommandLine(InstallerRunKind::Patch, input);
    const std::string user = CurrentUserName();
    Msi().SourceListAddSourceA(rq.productCode.c_str(), nullptr, 0, run.patchSourceDir.c_str());
    Msi().SourceListAddSourceA(rq.productCode.c_str(), user.c_str(), 0, run.patchSourceDir.c_str());
    code = Msi().ApplyPatchA(rq.packagePath.c_str(), nullptr, INSTALLTYPE_DEFAULT, line.c_str());
  } else if (rq.install || IsNT()) {
    const std::string line =
        InstallerCommandLine(rq.install ? InstallerRunKind::Install : InstallerRunKind::Remove, input);
    do code = Msi().InstallProductA(rq.packagePath.c_str(), line.c_str());
    while (!retry.RetryBusyInstaller(code));
    if (CancelledFlag()) code = UndoCancelledInstall(run, input, code);
  } else {
    code = LegacyRemove(run, input, retry);
    onlyZeroSucceeds = true;
  }
  switch (ClassifyInstallerCode(code, onlyZeroSucceeds)) {
    case InstallerCodeOutcome::Complete:
      break;
    case InstallerCodeOutcome::RebootNeeded:
      run.rebootNeeded = true;
      break;
    case InstallerCodeOutcome::Failed:
      run.runFailed = true;
      run.runErrorText = SystemErrorText(code);
      break;
  }
}

// The run fails as the installer's own fatal error (1603) would, with the reason in the log.
void FailAsInstallerError(InstallerRun& run, const std::string& reason) {
  WriteSetupLog("    " + reason);
  run.runFailed = true;
  run.runErrorText = SystemErrorText(ERROR_INSTALL_FAILURE) + ": " + reason;
}

// A first install that cannot fit on the target's disk is not started.
bool RefusedForSpace(InstallerRun& run) {
  const std::string shortfall = TargetSpaceShortfall(run.request.packagePath, run.request.targetDir);
  if (!shortfall.empty()) FailAsInstallerError(run, shortfall);
  return !shortfall.empty();
}

// The installer may answer success with files cut short (a disk that filled up during the run):
// such an install is removed again rather than left registered.
void CheckInstalledFiles(InstallerRun& run) {
  const std::string broken = BrokenInstall(run.request.packagePath, run.request.productCode);
  if (broken.empty()) return;
  FailAsInstallerError(run, broken);
  const unsigned removed =
      Msi().ConfigureProductA(run.request.productCode.c_str(), INSTALLLEVEL_DEFAULT, INSTALLSTATE_ABSENT);
  if (removed != ERROR_SUCCESS)
    WriteSetupLog("    The broken install could not be removed: " + SystemErrorText(removed));
  run.rebootNeeded = false;
}

void ExecuteRun(InstallerRun& run) {
  const InstallerRunRequest& rq = run.request;
  // The properties file and the installer's log go into the temporary folder, never into a
  // folder relative to whatever the current folder happens to be.
  if (run.tempDir.empty()) throw std::runtime_error("The temporary folder cannot be found");
  if (!IsFullFolderPath(run.tempDir))
    throw std::runtime_error("The temporary folder \"" + run.tempDir + "\" is not a full path");
  // The product code names the properties file and selects the temporary packages to purge.
  const std::optional<std::string> propertiesPath = PropertiesFilePath(run.tempDir, rq.productCode);
  if (!propertiesPath) throw std::runtime_error("The product code \"" + rq.productCode + "\" is not a GUID in braces");
  PurgeTempPackages(rq.productCode);

  bool quoteMsiDir = false;
  run.msiDir = ShortFolderPath(ExtractFolderPart(rq.packagePath), quoteMsiDir);
  quoteMsiDir = quoteMsiDir || HoldsBlank(run.msiDir);

  bool quoteDataDirs = false;
  run.dataDir = rq.dataDir;
  run.patchSourceDir = rq.patchSourceDir;
  if (!IsPatchFile(rq.packagePath)) {
    if (!run.dataDir.empty()) ForceFolders(run.dataDir);
  } else if (!run.patchSourceDir.empty() && FolderExists(run.patchSourceDir)) {
    bool failed = false;
    run.patchSourceDir = ShortFolderPath(run.patchSourceDir, failed);
    quoteDataDirs = failed || HoldsBlank(run.patchSourceDir);
  }
  if (!run.dataDir.empty() && FolderExists(run.dataDir)) {
    bool failed = false;
    run.dataDir = ShortFolderPath(run.dataDir, failed);
    quoteDataDirs = quoteDataDirs || failed || HoldsBlank(run.dataDir);
  }
  run.mediaFolder = MediaFolderOf(run.dataDir);

  IHost& host = *run.host;
  host.Dialogs().SetProgressVariables(kInstallerProgressText, 0, 100, 0);

  PropertiesFileInput fileInput;
  fileInput.patchMode = rq.applyPatch;
  fileInput.dataDir = run.dataDir;
  fileInput.mediaFolder = run.mediaFolder;
  fileInput.patchSourceDir = run.patchSourceDir;
  fileInput.parLines = rq.parLines;
  fileInput.variables = rq.variables;
  const PropertiesFile properties = BuildPropertiesFile(fileInput);
  MsiMessageHandler& handler = InstallerMessageHandler();
  if (properties.suppressBoxes) handler.suppressBoxes = *properties.suppressBoxes;
  if (properties.boxCaption) handler.boxCaption = *properties.boxCaption;
  const RunFile propertiesFile(*propertiesPath);
  if (!WritePrivateFile(propertiesFile.Path(), properties.text))
    throw std::runtime_error("Unable to write " + propertiesFile.Path() + ": " + SystemErrorText(GetLastError()));

  host.Dialogs().SetProgressVariables(kInstallerProgressText, 50, 100, 0);
  RunPackageEdits edits;
  edits.properties = !rq.applyPatch;
  edits.platformMode = Engine().recorded.PackagePlatformMode;
  if (edits.properties) {
    // Windows Installer keeps the values of these properties out of its own log too. The
    // queued names are taken before the queue is written and emptied.
    std::vector<std::string> names(Engine().recorded.PropertyQueueNames.begin(),
                                   Engine().recorded.PropertyQueueNames.end());
    const std::vector<std::string> recorded = winlib::ParseCommaText(rq.parLines).items;
    for (size_t i = 0; i < recorded.size(); i += 2) names.push_back(recorded[i]);
    edits.hiddenProperties = MsiHiddenPropertiesValue(HiddenPropertyNames(Engine().run), names);
  }
  EditPackageForRun(rq.packagePath, edits);
  host.Dialogs().SetProgressVariables(kInstallerProgressText, 100, 100, 0);

  const bool installedForUser = run.system->QueryProductState(rq.productCode) == INSTALLSTATE_DEFAULT;
  if (CancelledFlag()) return;

  std::unique_ptr<InstallerLogScope> log;
  if (!Engine().paths.LogFileName.empty()) {
    WriteRunHeader(run);
    log = std::make_unique<InstallerLogScope>(*propertiesPath + ".log");
  }
  const InstallerUiScope ui(run);

  InstallerCommandInput input;
  input.allUsers = GetVariable("ALLUSERS");
  input.disableRollback = GetVariable("QARN_DISABLE_ROLLBACK");
  input.disableRestartManager = GetVariable("QARN_DISABLE_VISTA_RESTART_MANAGER");
  input.dataDir = run.dataDir;
  input.msiDir = run.msiDir;
  input.mediaFolder = run.mediaFolder;
  input.patchSourceDir = run.patchSourceDir;
  input.installLocation = rq.targetDir;
  input.quoteDataDirs = quoteDataDirs;
  input.quoteMsiDir = quoteMsiDir;
  input.installedForUser = installedForUser;
  input.adminCacheExists = installedForUser && AdminCacheExists(run, rq.advertise);
  input.advertise = rq.advertise;
  const bool firstInstall = rq.install && !rq.advertise && !rq.applyPatch && !installedForUser;
  if (firstInstall && RefusedForSpace(run)) return;
  run.targetExisted = rq.targetDir.empty() || run.system->FolderExists(rq.targetDir);
  CallInstaller(run, input);
  if (firstInstall && !run.runFailed) CheckInstalledFiles(run);
}

class TMSIThread : public winlib::Thread {
 public:
  explicit TMSIThread(std::shared_ptr<InstallerRun> run) : run_(std::move(run)) {}

 protected:
  void Execute() override;

 private:
  std::shared_ptr<InstallerRun> run_;
};

// Published from this thread through the locked variable store, not by a call into the main
// thread: in a silent run the main thread blocks in the wait for this thread and would never
// serve such a call. The event ends that wait; the posted message ends the wait for a window
// message otherwise.
void SetInstallerFinished(const InstallerRun& run) {
  // The wake-up goes out also when the flag cannot be set: the event alone ends the wait.
  const winlib::ScopeExit wake([&run] {
    SetEvent(run.finished.get());
    PostThreadMessageA(run.mainThreadId, WM_NULL, 0, 0);
  });
  DefineVariable("QARN_thFinished", "TRUE", kContext);
}

void TMSIThread::Execute() {
  InstallerRun& run = *run_;
  try {
    ExecuteRun(run);
  } catch (const std::exception& e) {
    run.runFailed = true;
    run.runErrorText = e.what();
  } catch (...) {
    run.runFailed = true;
    run.runErrorText.clear();
  }
  if (run.runFailed)
    run.runErrorText = FailedRunErrorText(run.runErrorText, InstallerMessageHandler().lastInstallerError,
                                          SetupMessage(kMessageGeneralFailure));
  SetInstallerFinished(run);
}

// The current folder is the dialog file's while the installer runs, and back afterwards.
class CurrentFolderScope {
 public:
  explicit CurrentFolderScope(std::string_view dialogFile) {
    char path[MAX_PATH + 1];
    const DWORD n = GetCurrentDirectoryA(MAX_PATH, path);
    if (n > 0 && n <= MAX_PATH) previous_.assign(path, n);
    const std::string folder(ExtractFolderPart(dialogFile));
    if (!dialogFile.empty() && !folder.empty()) SetCurrentDirectoryA(folder.c_str());
  }
  ~CurrentFolderScope() {
    if (!previous_.empty()) SetCurrentDirectoryA(previous_.c_str());
  }
  CurrentFolderScope(const CurrentFolderScope&) = delete;
  CurrentFolderScope& operator=(const CurrentFolderScope&) = delete;

 private:
  std::string previous_;
};

// A WM_QUIT waits in this thread's queue.
bool QuitPending() {
  MSG msg;
  return PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != 0;
}

// Waits for the event, serving only what other threads send to this one (a box of the run's
// thread owned by a window of this one sends some); posted messages, a WM_QUIT among them,
// stay where they are.
void WaitServingSentMessages(HANDLE event) {
  while (MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
}

}  // namespace

int RunWindowsInstaller(IHost& host, const InstallerRunRequest& request, std::string& errorText) {
  const CurrentFolderScope folder(request.dialogFile);
  auto run = std::make_shared<InstallerRun>();
  run->host = &host;
  run->system = &host.InstallSystem();
  run->boxOwner = host.Dialogs().ActiveWindowHandle();
  run->request = request;
  if (run->request.advertise) run->request.install = true;
  run->silent = Engine().run.SilentMode;
  run->mainThreadId = GetCurrentThreadId();
  run->tempDir = host.TempDir();
  run->finished.reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  if (!run->finished) {
    errorText = SystemErrorText(GetLastError());
    return kInstallerFailed;
  }

  DefineVariable("QARN_thFinished", "FALSE", kContext);
  DefineVariable("QARN_thCancelled", "FALSE", kContext);
  InstallerMessageHandler().lastInstallerError.clear();
  host.Dialogs().SetProgressVariables("", -1, 0, 0);
  const auto busy = WorkerBusyScope(host.Dialogs());

  // The queue the finished thread posts its wake-up message to.
  MSG msg;
  PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
  try {
    auto thread = std::make_unique<TMSIThread>(run);
    thread->Start(true);
    thread.release();  // frees itself when done
  } catch (const std::exception& e) {
    errorText = e.what();
    return kInstallerFailed;
  }

  const auto worker = reinterpret_cast<WorkerHandle>(run->finished.get());
  do {
    // The host's pump returns at once while a WM_QUIT waits (it keeps it for its own loop):
    // pumping on would only spin. The wait is then for the thread alone.
    if (!run->silent && QuitPending()) {
      WaitServingSentMessages(run->finished.get());
      break;
    }
    WaitOrPump(host, Engine().run.SilentMode, worker);
    // The cancel reaches the thread through the flag; the dialog timer publishes it as well.
    if (host.Dialogs().CancelRequested()) DefineVariable("QARN_thCancelled", "TRUE", kContext);
  } while (GetVariable("QARN_thFinished") != "TRUE" && WaitForSingleObject(run->finished.get(), 0) != WAIT_OBJECT_0);
  // The flag is published just before the event: this wait is over at once.
  WaitForSingleObject(run->finished.get(), INFINITE);

  errorText = run->runErrorText;
  return InstallerRunResult(GetVariable("QARN_thCancelled") == "TRUE", run->runFailed, run->rebootNeeded);
}

}  // namespace pkw
