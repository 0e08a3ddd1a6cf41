/*
 * Answers questions about the machine, the user, the display and the environment for
 * WinSystemProbes. Newer kernel32 exports are looked up by name at each call, so a missing one
 * gives a fallback answer instead of a load failure. Most methods return an empty or zero value
 * when the system call fails. Shell folder answers are cached per CSIDL in specialFolders_.
 * DisableFsRedirection and RevertFsRedirection share fsRedirectionState_ and are meant to be
 * called as a pair.
 */
#include "system/system_probes_win.h"

#include <windows.h>
#include <shlobj.h>

#include <optional>
#include <string>
#include <vector>

#include "core/path_text.h"
#include "install/installer_queries.h"
#include "messages/messages.h"
#include "portable/scope_exit.h"
#include "system/file_utils_win.h"
#include "system/shell_utils_win.h"
#include "system/virtual_machine_probes_win.h"
#include "win32/file_io.h"
#include "win32/handle.h"

namespace pkw {

namespace {

template <class Fn>
Fn Kernel32Function(const char* name) {
  // kernel32 is loaded in every Win32 process, so no library is loaded here. The answer is null
  // when the export is missing.
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), name)));
}

}  // namespace

OsVersionInfo WinSystemProbes::OsVersion() {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
  OsVersionInfo v;
  // On failure every field keeps its default value.
  if (!GetVersionExA(&info)) return v;
  v.isNT = info.dwPlatformId == VER_PLATFORM_WIN32_NT;
  v.major = static_cast<int>(info.dwMajorVersion);
  v.minor = static_cast<int>(info.dwMinorVersion);
  v.build = static_cast<int>(info.dwBuildNumber);
  v.servicePack = info.szCSDVersion;
  return v;
}

bool WinSystemProbes::IsTokenMember(uint32_t alias) {
  HANDLE token = nullptr;
  // An impersonating thread is asked first. Only ERROR_NO_TOKEN falls back to the process token;
  // any other error answers false.
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) {
    if (GetLastError() != ERROR_NO_TOKEN || !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  }
  winlib::unique_handle owned(token);
  DWORD size = 0;
  GetTokenInformation(token, TokenGroups, nullptr, 0, &size);
  if (size == 0) return false;
  std::vector<BYTE> buffer(size);
  if (!GetTokenInformation(token, TokenGroups, buffer.data(), size, &size)) return false;
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID sid = nullptr;
  // Builds the BUILTIN group SID for the alias, for example 544 for Administrators, and compares
  // it with each group in the token.
  if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, alias, 0, 0, 0, 0, 0, 0, &sid)) return false;
  const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
  bool member = false;
  for (DWORD g = 0; g < groups->GroupCount && !member; ++g) member = EqualSid(groups->Groups[g].Sid, sid) != 0;
  FreeSid(sid);
  return member;
}

uint64_t WinSystemProbes::TotalPhysicalMemory() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
}

void WinSystemProbes::ScreenSize(int& width, int& height) {
  width = GetSystemMetrics(SM_CXSCREEN);
  height = GetSystemMetrics(SM_CYSCREEN);
}

int WinSystemProbes::ColorBits() {
  // A device context for the whole display; 0 when none can be made.
  HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  if (!dc) return 0;
  const int bits = GetDeviceCaps(dc, BITSPIXEL);
  DeleteDC(dc);
  return bits;
}

int WinSystemProbes::ScreenDpi() { return GetScreenDpi(); }

int WinSystemProbes::SystemMetric(int index) { return GetSystemMetrics(index); }

int WinSystemProbes::WindowsLanguage() {
  const std::string file = SystemDir() + "winver.exe";
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(file.c_str(), &handle);
  if (size == 0) return -1;
  std::vector<BYTE> data(size);
  if (!GetFileVersionInfoA(file.c_str(), 0, size, data.data())) return -1;
  WORD* translation = nullptr;
  UINT length = 0;
  // The translation table holds pairs of language and code page. At least one pair is required,
  // and the first pair's language is returned.
  if (!VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length) ||
      length < 2 * sizeof(WORD))
    return -1;
  return translation[0];
}

std::string WinSystemProbes::LanguageName(int language) {
  char name[MAX_PATH] = {};
  const DWORD length = VerLanguageNameA(static_cast<DWORD>(language), name, MAX_PATH);
  // A length of MAX_PATH or more is taken as failure and gives "".
  return std::string(name, length < MAX_PATH ? length : 0);
}

std::string WinSystemProbes::TokenUserName(bool user) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_READ, &token)) return std::string();
  winlib::unique_handle owned(token);
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  if (size == 0) return std::string();
  std::vector<BYTE> buffer(size);
  if (!GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) return std::string();
  PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
  DWORD nameSize = 0, domainSize = 0;
  SID_NAME_USE use;
  LookupAccountSidA(nullptr, sid, nullptr, &nameSize, nullptr, &domainSize, &use);
  if (nameSize == 0) return std::string();
  // The sizes from the first lookup include the terminator, so c_str() cuts each text at its NUL.
  std::string name(nameSize, '\0'), domain(domainSize + 1, '\0');
  if (!LookupAccountSidA(nullptr, sid, name.data(), &nameSize, domain.data(), &domainSize, &use)) return std::string();
  return user ? std::string(name.c_str()) : std::string(domain.c_str());
}

std::string WinSystemProbes::ComputerName() {
  char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = sizeof name;
  // On success, size is updated to the name's length without the terminator.
  return GetComputerNameA(name, &size) ? std::string(name, size) : std::string();
}

FileVersionParts WinSystemProbes::FileVersion(std::string_view path) {
  FileVersionParts v;
  const std::string file(path);
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(file.c_str(), &handle);
  if (size == 0) return v;
  std::vector<BYTE> data(size);
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!GetFileVersionInfoA(file.c_str(), 0, size, data.data()) ||
      !VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &length) || length < sizeof *fixed)
    return v;
  v.present = true;
  v.major = HIWORD(fixed->dwFileVersionMS);
  v.minor = LOWORD(fixed->dwFileVersionMS);
  v.build = HIWORD(fixed->dwFileVersionLS);
  v.revision = LOWORD(fixed->dwFileVersionLS);
  return v;
}

std::string WinSystemProbes::SystemDir() { return ReadSystemFolder(GetSystemDirectoryA); }

std::string WinSystemProbes::SystemWow64Dir() {
  // The export is missing on older systems, which gives "". On 32-bit Windows the call itself
  // fails, and ReadSystemFolder then gives "".
  const auto read = Kernel32Function<SystemFolderReader>("GetSystemWow64DirectoryA");
  return read ? ReadSystemFolder(read) : std::string();
}

std::string WinSystemProbes::WindowsDir() { return ReadSystemFolder(GetWindowsDirectoryA); }

std::string WinSystemProbes::FirstCdromDrive() {
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string drive = std::string(1, letter) + ":";
    // Returns the first CD drive as "D:\" style text, or "" when no letter has one.
    if (GetDriveTypeA(drive.c_str()) == DRIVE_CDROM) return drive + "\\";
  }
  return std::string();
}

std::string WinSystemProbes::SpecialFolder(int csidl) {
  // The interpreter asks for the cache root before every statement; the shell's answer does
  // not change during a run and costs a millisecond or more under Wine.
  if (auto known = specialFolders_.find(csidl); known != specialFolders_.end()) return known->second;
  std::string path = ShellFolder(csidl);
  // Empty answers are not cached, so a later call asks the shell again.
  if (!path.empty()) specialFolders_.emplace(csidl, path);
  return path;
}

bool WinSystemProbes::IsWow64() {
  using Fn = BOOL(WINAPI*)(HANDLE, PBOOL);
  auto isWow64 = Kernel32Function<Fn>("IsWow64Process");
  BOOL answer = FALSE;
  // False when the export is missing or the call fails.
  return isWow64 && isWow64(GetCurrentProcess(), &answer) && answer;
}

void WinSystemProbes::DisableFsRedirection() {
  using DisableFn = BOOL(WINAPI*)(PVOID*);
  if (auto disable = Kernel32Function<DisableFn>("Wow64DisableWow64FsRedirection")) {
    PVOID previous = nullptr;
    // The saved state is overwritten by each successful call, so a second disable before a revert
    // loses the first state.
    if (disable(&previous)) fsRedirectionState_ = previous;
  }
}

void WinSystemProbes::RevertFsRedirection() {
  using RevertFn = BOOL(WINAPI*)(PVOID);
  // Redirection is per thread, so this must run on the thread that disabled it. The state is then
  // reset whether or not the revert ran.
  if (auto revert = Kernel32Function<RevertFn>("Wow64RevertWow64FsRedirection")) revert(fsRedirectionState_);
  fsRedirectionState_ = nullptr;
}

std::string WinSystemProbes::NewGuidUpper() { return pkw::NewGuidUpper(); }

bool WinSystemProbes::IsServerOS() {
  OSVERSIONINFOEXA info{};
  info.dwOSVersionInfoSize = sizeof info;
  // The extended structure's size is passed, so wProductType is filled in. Servers and domain
  // controllers both count as server systems.
  return GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info)) && info.wProductType != VER_NT_WORKSTATION;
}

std::string WinSystemProbes::NativeArchitecture() {
  using Fn = void(WINAPI*)(LPSYSTEM_INFO);
  auto get = Kernel32Function<Fn>("GetNativeSystemInfo");
  // Without GetNativeSystemInfo the system is taken to be x86. Under WOW64 this call reports the
  // real processor rather than the emulated one.
  if (!get) return "X86";
  SYSTEM_INFO info{};
  get(&info);
  switch (info.wProcessorArchitecture) {
    case PROCESSOR_ARCHITECTURE_INTEL:
      return "X86";
    case PROCESSOR_ARCHITECTURE_IA64:
      return "IA64";
    case PROCESSOR_ARCHITECTURE_AMD64:
      return "AMD64";
    default:
      return "UNKNOWN";
  }
}

bool WinSystemProbes::InVMware() {
  uint32_t answer = 0;
  // Both the probe being handled and the answer matching the constant are required.
  return RunVMwareProbe(answer) == VirtualMachineProbe::Handled && answer == kVMwareMagic;
}

bool WinSystemProbes::InVirtualPC() { return RunVirtualPcProbe() == VirtualMachineProbe::Handled; }

std::string WinSystemProbes::ExpandEnvironmentName(std::string_view name) {
  const std::string source = "%" + std::string(name) + "%";
  std::vector<char> buffer(266240);
  // Windows leaves an unknown variable as "%name%". A length above the buffer means the buffer was
  // too small, and the source is returned then, as on failure.
  const DWORD length = ExpandEnvironmentStringsA(source.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
  return length == 0 || length > buffer.size() ? source : std::string(buffer.data());
}

std::string WinSystemProbes::EnvironmentText() {
  char* block = GetEnvironmentStringsA();
  if (!block) return std::string();
  const auto free = winlib::ScopeExit([block] { FreeEnvironmentStringsA(block); });
  const char* end = block;
  while (*end != '\0') end += strlen(end) + 1;
  return GetEnvironmentText(std::string_view(block, static_cast<size_t>(end - block)));
}

}  // namespace pkw
