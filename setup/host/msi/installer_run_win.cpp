// The installer run on its worker thread: the properties file, the package edits, the setup
// log's header and the installer's own log, the message handler the installer calls, and the
// installer call.
#include "msi/installer_run_win.h"

// IHost::MessageBox is the engine's name, not the Windows macro.
#undef MessageBox

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/engine_state.h"
#include "core/guid_text.h"
#include "core/path_text.h"
#include "core/variables.h"
#include "install/installed_state.h"
#include "log/setup_log.h"
#include "messages/messages.h"
#include "msi/installer_call_win.h"
#include "msi/installer_log_win.h"
#include "msi/msi_api_win.h"
#include "msi/msi_message_handler.h"
#include "msi/msi_package_edits_win.h"
#include "msi/msi_run_system_win.h"
#include "msi/msi_run_text.h"
#include "portable/string_list.h"
#include "portable/runtime_error.h"
#include "system/file_utils_win.h"

namespace pkw {

namespace {

// Every log mode from fatal exits to extra debug information except files-in-use.
constexpr DWORD kLogModes = 0x3FDF;
// Every message from fatal exit to show-dialog except the files-in-use ones.
constexpr DWORD kMessageFilter = 0x7FDF;
// No user interface of the installer's own but source resolution. An unattended run gets
// none at all: a missing source would open the installer's browse dialog and wait for an
// answer nobody gives; the run fails instead.
constexpr auto kUiLevel = static_cast<INSTALLUILEVEL>(INSTALLUILEVEL_NONE | INSTALLUILEVEL_SOURCERESONLY);
constexpr auto kSilentUiLevel = INSTALLUILEVEL_NONE;

bool HoldsBlank(std::string_view s) { return s.find(' ') != std::string_view::npos; }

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
    if (!run) return 0;  // registered with its run only
    const MsiMessageHandler::ShowBox box = [run](std::string_view text, std::string_view caption, unsigned style) {
      return run->host->MessageBox(run->boxOwner, text, caption, style);
    };
    // The removal that undoes a cancelled install is not cancelled in turn.
    const MsiMessageHandler::ProgressCallback progress = [run](std::string_view text, int64_t position, int64_t max,
                                                               int64_t min) {
      MsiProgressCallback(*run->records, text, position, max, min);
      return run->undoing || !run->cancelled;
    };
    return InstallerMessageHandler().Handle(run->records->messages, messageType, message ? message : "", box,
                                            &progress);
  } catch (...) {
    return 0;  // nothing may unwind into msi.dll
  }
}

// The installer's user interface replaced by the handler for the run, and given back after.
class InstallerUiScope {
 public:
  explicit InstallerUiScope(InstallerRun& run) {
    previousLevel_ = Msi().SetInternalUI(run.request.silent ? kSilentUiLevel : kUiLevel, nullptr);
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
  const std::string& revision = run.request.revisionCode;
  if (advertise || !IsBracedGuid(revision)) return false;
  const std::string root = GetEngineCacheRoot(run.host->SystemProbes(), TextToBool(run.request.allUsers));
  return !root.empty() && run.host->Files().FolderExists(root + revision + "\\__ad");
}

// name, value, name, value ... with the values as written.
std::vector<std::string> FlatPairs(const std::vector<InstallerProperty>& pairs) {
  std::vector<std::string> items;
  for (const InstallerProperty& p : pairs) {
    items.push_back(p.name);
    items.push_back(p.value);
  }
  return items;
}

void WriteRunHeader(const InstallerRun& run) {
  InstallerRunHeader header;
  header.caption = run.records->messages.WindowCaption();
  header.now = run.host->DateText() + " " + run.host->TimeText();
  header.variables = FlatPairs(run.request.variables);
  header.properties = FlatPairs(run.request.parLines);
  header.hiddenProperties = run.request.hiddenProperties;
  header.packagePath = run.request.packagePath;
  header.productCode = run.request.productCode;
  header.dataDir = run.dataDir;
  header.mediaDir = run.mediaFolder;
  header.packageDir = run.msiDir;
  WriteSetupLogHeader(header);
}

// The properties file's path: in the temporary folder, never relative to whatever the current
// folder happens to be, and named after the product code (which also selects the temporary
// packages to purge).
std::string CheckedPropertiesPath(const InstallerRun& run) {
  if (run.tempDir.empty()) throw winlib::RuntimeError("The temporary folder cannot be found");
  if (!IsFullFolderPath(run.tempDir))
    throw winlib::RuntimeError("The temporary folder \"" + run.tempDir + "\" is not a full path");
  const std::optional<std::string> path = PropertiesFilePath(run.tempDir, run.request.productCode);
  if (!path) throw winlib::RuntimeError("The product code \"" + run.request.productCode + "\" is not a GUID in braces");
  return *path;
}

// Which folders the command line must quote.
struct QuotedFolders {
  bool msiDir = false;
  bool dataDirs = false;
};

// The package's, the data and the patch source folder in their short forms; the data folder
// is created first.
QuotedFolders PrepareFolders(InstallerRun& run) {
  const InstallerRunRequest& rq = run.request;
  QuotedFolders quoted;
  run.msiDir = ShortFolderPath(ExtractFolderPart(rq.packagePath), quoted.msiDir);
  quoted.msiDir = quoted.msiDir || HoldsBlank(run.msiDir);

  run.dataDir = rq.dataDir;
  run.patchSourceDir = rq.patchSourceDir;
  if (!IsPatchFile(rq.packagePath)) {
    if (!run.dataDir.empty()) ForceFolders(run.dataDir);
  } else if (!run.patchSourceDir.empty() && FolderExists(run.patchSourceDir)) {
    bool failed = false;
    run.patchSourceDir = ShortFolderPath(run.patchSourceDir, failed);
    quoted.dataDirs = failed || HoldsBlank(run.patchSourceDir);
  }
  if (!run.dataDir.empty() && FolderExists(run.dataDir)) {
    bool failed = false;
    run.dataDir = ShortFolderPath(run.dataDir, failed);
    quoted.dataDirs = quoted.dataDirs || failed || HoldsBlank(run.dataDir);
  }
  run.mediaFolder = MediaFolderOf(run.dataDir);
  return quoted;
}

// The properties file written, and the handler told whether boxes are suppressed and their
// caption.
void WritePropertiesFile(const InstallerRun& run, const RunFile& file) {
  const InstallerRunRequest& rq = run.request;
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
  if (!WritePrivateFile(file.Path(), properties.text))
    throw winlib::RuntimeError("Unable to write " + file.Path() + ": " + SystemErrorText(GetLastError()));
}

// The package's platform and, unless a patch runs, the properties the installer keeps out of
// its log.
void EditPackage(const InstallerRun& run) {
  const InstallerRunRequest& rq = run.request;
  RunPackageEdits edits;
  edits.properties = !rq.applyPatch;
  RecordedState& recorded = run.records->recorded;
  edits.platformMode = recorded.PackagePlatformMode;
  if (edits.properties) {
    // Windows Installer keeps the values of these properties out of its own log too. The
    // queued names are taken before the queue is written and emptied.
    std::vector<std::string> names(recorded.PropertyQueueNames.begin(), recorded.PropertyQueueNames.end());
    for (const InstallerProperty& line : rq.parLines) names.push_back(line.name);
    edits.hiddenProperties = MsiHiddenPropertiesValue(rq.hiddenProperties, names);
  }
  EditPackageForRun(*run.records, rq.packagePath, edits);
}

InstallerCommandInput CommandInput(const InstallerRun& run, QuotedFolders quoted, bool installedForUser) {
  const InstallerRunRequest& rq = run.request;
  InstallerCommandInput input;
  input.allUsers = rq.allUsers;
  input.disableRollback = rq.disableRollback;
  input.disableRestartManager = rq.disableRestartManager;
  input.dataDir = run.dataDir;
  input.msiDir = run.msiDir;
  input.mediaFolder = run.mediaFolder;
  input.patchSourceDir = run.patchSourceDir;
  input.installLocation = rq.targetDir;
  input.quoteDataDirs = quoted.dataDirs;
  input.quoteMsiDir = quoted.msiDir;
  input.installedForUser = installedForUser;
  input.adminCacheExists = installedForUser && AdminCacheExists(run, rq.advertise);
  input.advertise = rq.advertise;
  return input;
}

}  // namespace

void ExecuteRun(InstallerRun& run) {
  const InstallerRunRequest& rq = run.request;
  const std::string propertiesPath = CheckedPropertiesPath(run);
  PurgeTempPackages(rq.productCode);
  const QuotedFolders quoted = PrepareFolders(run);

  IHost& host = *run.host;
  host.Dialogs().SetProgressVariables(kInstallerProgressText, 0, 100, 0);
  const RunFile propertiesFile(propertiesPath);
  WritePropertiesFile(run, propertiesFile);
  host.Dialogs().SetProgressVariables(kInstallerProgressText, 50, 100, 0);
  EditPackage(run);
  host.Dialogs().SetProgressVariables(kInstallerProgressText, 100, 100, 0);

  const bool installedForUser = run.system->QueryProductState(rq.productCode) == INSTALLSTATE_DEFAULT;
  if (run.cancelled) return;

  std::unique_ptr<InstallerLogScope> log;
  if (rq.keepsSetupLog) {
    WriteRunHeader(run);
    log = std::make_unique<InstallerLogScope>(propertiesPath + ".log");
  }
  const InstallerUiScope ui(run);

  const InstallerCommandInput input = CommandInput(run, quoted, installedForUser);
  const bool firstInstall = run.install && !rq.advertise && !rq.applyPatch && !installedForUser;
  if (firstInstall && RefusedForSpace(run)) return;
  run.targetExisted = rq.targetDir.empty() || run.host->Files().FolderExists(rq.targetDir);
  const unsigned code = CallInstaller(run, input);
  if (firstInstall && !run.runFailed) CheckInstalledFiles(run);
  log.reset();  // the installer's own log first, then its result
  LogInstallerResult(code);
}

}  // namespace pkw
