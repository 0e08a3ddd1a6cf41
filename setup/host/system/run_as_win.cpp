#include "system/run_as_win.h"

#include <aclapi.h>
#include <windows.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "portable/scope_exit.h"
#include "core/path_text.h"
#include "core/program_text.h"
#include "win32/handle.h"
#include "win32/thread.h"

namespace pkw {

namespace {

constexpr DWORD kWindowStationAccess = WINSTA_ENUMDESKTOPS | WINSTA_READATTRIBUTES | WINSTA_ACCESSCLIPBOARD |
                                       WINSTA_CREATEDESKTOP | WINSTA_WRITEATTRIBUTES | WINSTA_ACCESSGLOBALATOMS |
                                       WINSTA_EXITWINDOWS | WINSTA_ENUMERATE | WINSTA_READSCREEN |
                                       STANDARD_RIGHTS_REQUIRED;
constexpr DWORD kDesktopAccess = DESKTOP_READOBJECTS | DESKTOP_CREATEWINDOW | DESKTOP_CREATEMENU | DESKTOP_HOOKCONTROL |
                                 DESKTOP_JOURNALRECORD | DESKTOP_JOURNALPLAYBACK | DESKTOP_ENUMERATE |
                                 DESKTOP_WRITEOBJECTS | DESKTOP_SWITCHDESKTOP | STANDARD_RIGHTS_REQUIRED;
constexpr DWORD kObjectAccess = READ_CONTROL | WRITE_DAC;

// A window station's or desktop's name: the length asked first, then read into a buffer one
// longer and cut at the first NUL.
std::string UserObjectName(HANDLE object) {
  DWORD needed = 0;
  GetUserObjectInformationA(object, UOI_NAME, nullptr, 0, &needed);
  if (needed == 0) return std::string();
  std::string name(needed + 1, '\0');
  if (!GetUserObjectInformationA(object, UOI_NAME, name.data(), needed, &needed)) return std::string();
  name.resize(name.find('\0'));
  return name;
}

// The logon session's identifier among the token's groups; empty when there is none.
std::vector<BYTE> LogonSid(HANDLE token) {
  DWORD size = 0;
  GetTokenInformation(token, TokenGroups, nullptr, 0, &size);
  if (size == 0) return {};
  std::vector<BYTE> buffer(size);
  if (!GetTokenInformation(token, TokenGroups, buffer.data(), size, &size)) return {};
  const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
  for (DWORD i = 0; i < groups->GroupCount; ++i) {
    if ((groups->Groups[i].Attributes & SE_GROUP_LOGON_ID) != SE_GROUP_LOGON_ID) continue;
    PSID sid = groups->Groups[i].Sid;
    std::vector<BYTE> copy(GetLengthSid(sid));
    if (!CopySid(static_cast<DWORD>(copy.size()), copy.data(), sid)) return {};
    return copy;
  }
  return {};
}

// An access-allowed entry for one SID on a window station or desktop, taken out again when
// the grant ends. An object without an access list lets everyone in already: nothing is added
// there, since a list with one entry would shut everyone else out.
class AccessGrant {
 public:
  AccessGrant(HANDLE object, std::vector<BYTE> sid) : object_(object), sid_(std::move(sid)) {}
  AccessGrant(const AccessGrant&) = delete;
  AccessGrant& operator=(const AccessGrant&) = delete;
  ~AccessGrant() {
    if (added_) Remove();
  }

  bool Add(DWORD access) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(object_, SE_WINDOW_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                        &descriptor) != ERROR_SUCCESS)
      return false;
    const winlib::unique_hlocal_ptr<void> heldDescriptor(descriptor);
    if (!dacl) return true;
    EXPLICIT_ACCESSA entry{};
    entry.grfAccessPermissions = access;
    entry.grfAccessMode = GRANT_ACCESS;
    entry.grfInheritance = NO_INHERITANCE;
    entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    entry.Trustee.TrusteeType = TRUSTEE_IS_GROUP;
    entry.Trustee.ptstrName = reinterpret_cast<LPSTR>(sid_.data());
    PACL grown = nullptr;
    if (SetEntriesInAclA(1, &entry, dacl, &grown) != ERROR_SUCCESS) return false;
    const winlib::unique_hlocal_ptr<ACL> heldAcl(grown);
    if (SetSecurityInfo(object_, SE_WINDOW_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, grown, nullptr) !=
        ERROR_SUCCESS)
      return false;
    added_ = true;
    return true;
  }

 private:
  // Every access-allowed entry of the SID goes: the logon session is new, so they are ours.
  void Remove() {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(object_, SE_WINDOW_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                        &descriptor) != ERROR_SUCCESS)
      return;
    const winlib::unique_hlocal_ptr<void> heldDescriptor(descriptor);
    if (!dacl) return;
    bool changed = false;
    for (DWORD i = dacl->AceCount; i-- > 0;) {
      void* ace = nullptr;
      if (!GetAce(dacl, i, &ace)) continue;
      const auto* header = static_cast<const ACE_HEADER*>(ace);
      if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
      auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
      if (!EqualSid(reinterpret_cast<PSID>(&allowed->SidStart), sid_.data())) continue;
      if (DeleteAce(dacl, i)) changed = true;
    }
    if (changed) SetSecurityInfo(object_, SE_WINDOW_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, dacl, nullptr);
  }

  HANDLE object_;
  std::vector<BYTE> sid_;
  bool added_ = false;
};

// What a logon adds for its program: the opened window station and desktop and their grants,
// released in reverse order.
struct LogonAccess {
  winlib::unique_hwinsta station;
  winlib::unique_hdesk desktop;
  std::unique_ptr<AccessGrant> stationGrant;
  std::unique_ptr<AccessGrant> desktopGrant;
  std::string desktopPath;  // window station "\" desktop
  ~LogonAccess() {
    desktopGrant.reset();
    stationGrant.reset();
  }
};

// Keeps a program's access entries until the program ends, for a start that does not wait.
class TAccessKeeper : public winlib::Thread {
 public:
  TAccessKeeper(winlib::unique_handle process, std::unique_ptr<LogonAccess> access)
      : process_(std::move(process)), access_(std::move(access)) {}

 protected:
  void Execute() override { WaitForSingleObject(process_.get(), INFINITE); }

 private:
  winlib::unique_handle process_;
  std::unique_ptr<LogonAccess> access_;
};

int32_t LogonFailureCode(DWORD error) {
  switch (error) {
    case ERROR_ACCESS_DENIED:
      return kRunAsLogonAccessDenied;
    case ERROR_PRIVILEGE_NOT_HELD:
      return kRunAsLogonPrivilege;
    case ERROR_LOGON_FAILURE:
      return kRunAsLogonFailure;
    default:
      return kRunAsLogonOther;
  }
}

int32_t StartFailureCode(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return kRunAsStartNotFound;
    case ERROR_PRIVILEGE_NOT_HELD:
      return kRunAsStartPrivilege;
    default:
      return kRunAsStartOther;
  }
}

// Opens this process's window station and this thread's desktop with the right to change
// their access lists, and grants the logon session's SID access to both.
int32_t GrantLogonAccess(HANDLE token, LogonAccess& access) {
  const std::vector<BYTE> sid = LogonSid(token);
  if (sid.empty()) return kRunAsWindowStation;
  std::string stationName = UserObjectName(GetProcessWindowStation());
  if (stationName.empty()) stationName = "WinSta0";
  access.station.reset(OpenWindowStationA(stationName.c_str(), FALSE, kObjectAccess));
  if (!access.station) return kRunAsWindowStation;
  access.stationGrant = std::make_unique<AccessGrant>(access.station.get(), sid);
  if (!access.stationGrant->Add(kWindowStationAccess)) return kRunAsWindowStation;

  std::string desktopName = UserObjectName(GetThreadDesktop(GetCurrentThreadId()));
  if (desktopName.empty()) desktopName = "Default";
  // The desktop is opened through this process's window station.
  access.desktop.reset(OpenDesktopA(desktopName.c_str(), 0, FALSE, kObjectAccess));
  if (!access.desktop) return kRunAsDesktop;
  access.desktopGrant = std::make_unique<AccessGrant>(access.desktop.get(), sid);
  if (!access.desktopGrant->Add(kDesktopAccess)) return kRunAsDesktop;
  access.desktopPath = stationName + "\\" + desktopName;
  return 0;
}

// The working folder when it is one; otherwise the setup's own folder.
const char* WorkingFolder(const std::string& folder) {
  if (folder.empty()) return nullptr;
  const DWORD attributes = GetFileAttributesA(folder.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? folder.c_str() : nullptr;
}

// A program path relative to the current folder: neither rooted ("\app.exe", "\\server\..."),
// nor on a drive ("C:\app.exe", "C:app.exe").
bool IsRelativeProgram(const std::string& program) {
  return !program.empty() && program[0] != '\\' && program[0] != '/' && program.find(':') == std::string::npos;
}

// The program as the working folder would give it if it were current, the folder given alone
// deciding (the setup's own current folder never changes). A name without a folder is taken
// from the working folder when it lies there; '' leaves its search to the system (the setup's
// folder, the current one, the system folders, PATH). A relative path with a folder part
// ("sub\app.exe", ".\sub\app.exe") is the working folder's whether the file lies there or not:
// elsewhere it would be found under the setup's current folder instead. Without an extension
// the system would try ".exe" too.
std::string ProgramInWorkingFolder(const std::string& program, const char* folder) {
  if (!folder || !IsRelativeProgram(program)) return std::string();
  const std::string path = IncludeBackslash(folder) + program;
  const size_t namePart = program.find_last_of("\\/") + 1;  // 0 without a folder part
  std::vector<std::string> candidates{path};
  if (program.find('.', namePart) == std::string::npos) candidates.push_back(path + ".exe");
  for (const std::string& candidate : candidates) {
    const DWORD attributes = GetFileAttributesA(candidate.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return candidate;
  }
  return namePart == 0 ? std::string() : path;
}

bool IsWindowsNT() { return (GetVersion() & 0x80000000u) == 0; }

}  // namespace

int32_t RunAsUser(RunAsRequest& request) {
  const auto wipe = winlib::ScopeExit([&request] { WipeText(request.password); });
  const bool asUser = !request.userName.empty();
  if (asUser && !IsWindowsNT()) return kRunAsNotNT;

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = static_cast<WORD>(RunAsShowCommand(request.showMode));
  std::string commandLine = request.commandLine;
  void* environment = request.environment ? request.environment->data() : nullptr;
  const char* folder = WorkingFolder(request.folder);
  const std::string found = ProgramInWorkingFolder(request.program, folder);
  const char* application = found.empty() ? nullptr : found.c_str();
  PROCESS_INFORMATION started{};
  std::unique_ptr<LogonAccess> access;

  if (!asUser) {
    if (!CreateProcessA(application, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, environment,
                        folder, &startup, &started))
      return kRunAsStartFailed;
  } else {
    winlib::unique_handle token;
    const BOOL loggedOn = LogonUserA(request.userName.c_str(), request.domain.c_str(), request.password.c_str(),
                                     LOGON32_LOGON_INTERACTIVE, LOGON32_PROVIDER_DEFAULT, token.put());
    const DWORD logonError = GetLastError();
    WipeText(request.password);
    if (!loggedOn) return LogonFailureCode(logonError);
    access = std::make_unique<LogonAccess>();
    if (const int32_t failure = GrantLogonAccess(token.get(), *access)) return failure;
    std::string title = request.domain + request.userName;
    startup.lpDesktop = access->desktopPath.data();
    startup.lpTitle = title.data();
    if (!CreateProcessAsUserA(token.get(), application, commandLine.data(), nullptr, nullptr, FALSE,
                              CREATE_NEW_CONSOLE | CREATE_NEW_PROCESS_GROUP, environment, folder, &startup, &started))
      return StartFailureCode(GetLastError());
  }

  winlib::unique_handle process(started.hProcess);
  const winlib::unique_handle thread(started.hThread);  // not needed: closed at once
  // On this worker no window of the setup's waits for messages: a plain wait.
  if (request.wait) WaitForSingleObject(process.get(), INFINITE);
  DWORD code = 0;
  if (!GetExitCodeProcess(process.get(), &code)) code = static_cast<DWORD>(-1);
  if (access && !request.wait && code == STILL_ACTIVE) {
    auto keeper = std::make_unique<TAccessKeeper>(std::move(process), std::move(access));
    keeper->Start(true);
    keeper.release();  // frees itself when the program has ended
  }
  return static_cast<int32_t>(code);
}

}  // namespace pkw
