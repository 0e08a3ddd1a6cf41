#include "system/system_probes_win.h"

#include <windows.h>
#include <shlobj.h>

#include <intrin.h>

#include <optional>
#include <string>
#include <vector>

#include "core/path_text.h"
#include "install/installer_queries.h"
#include "messages/messages.h"
#include "portable/scope_exit.h"
#include "system/file_utils_win.h"
#include "system/shell_utils_win.h"
#include "win32/file_io.h"
#include "win32/handle.h"

namespace pkw {

namespace {

template <class Fn>
Fn Kernel32Function(const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), name)));
}

}  // namespace

OsVersionInfo WinSystemProbes::OsVersion() {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
  OsVersionInfo v;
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
  if (!VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length) ||
      length < 2 * sizeof(WORD))
    return -1;
  return translation[0];
}

std::string WinSystemProbes::LanguageName(int language) {
  char name[MAX_PATH] = {};
  const DWORD length = VerLanguageNameA(static_cast<DWORD>(language), name, MAX_PATH);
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
  std::string name(nameSize, '\0'), domain(domainSize + 1, '\0');
  if (!LookupAccountSidA(nullptr, sid, name.data(), &nameSize, domain.data(), &domainSize, &use)) return std::string();
  return user ? std::string(name.c_str()) : std::string(domain.c_str());
}

std::string WinSystemProbes::ComputerName() {
  char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = sizeof name;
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
  const auto read = Kernel32Function<SystemFolderReader>("GetSystemWow64DirectoryA");
  return read ? ReadSystemFolder(read) : std::string();
}

std::string WinSystemProbes::WindowsDir() { return ReadSystemFolder(GetWindowsDirectoryA); }

std::string WinSystemProbes::FirstCdromDrive() {
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string drive = std::string(1, letter) + ":";
    if (GetDriveTypeA(drive.c_str()) == DRIVE_CDROM) return drive + "\\";
  }
  return std::string();
}

std::string WinSystemProbes::SpecialFolder(int csidl) { return ShellFolder(csidl); }

bool WinSystemProbes::IsWow64() {
  using Fn = BOOL(WINAPI*)(HANDLE, PBOOL);
  auto isWow64 = Kernel32Function<Fn>("IsWow64Process");
  BOOL answer = FALSE;
  return isWow64 && isWow64(GetCurrentProcess(), &answer) && answer;
}

bool WinSystemProbes::IsServerOS() {
  OSVERSIONINFOEXA info{};
  info.dwOSVersionInfoSize = sizeof info;
  return GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info)) && info.wProductType != VER_NT_WORKSTATION;
}

std::string WinSystemProbes::NativeArchitecture() {
  using Fn = void(WINAPI*)(LPSYSTEM_INFO);
  auto get = Kernel32Function<Fn>("GetNativeSystemInfo");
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

// The backdoor port's privileged instruction faults outside VMware and would need a fault
// handler around it; the processor's hypervisor leaf names VMware without any fault.
bool WinSystemProbes::InVMware() {
  int regs[4] = {};
  __cpuid(regs, 1);
  if (!(regs[2] & (1 << 31))) return false;
  __cpuid(regs, 0x40000000);
  char vendor[13] = {};
  memcpy(vendor, &regs[1], 4);
  memcpy(vendor + 4, &regs[2], 4);
  memcpy(vendor + 8, &regs[3], 4);
  return std::string(vendor) == "VMwareVMware";
}

// The probe's invalid instruction is handled only by Virtual PC, which no processor this
// program runs on hosts any more; executing it elsewhere needs a fault handler. Not present.
bool WinSystemProbes::InVirtualPC() { return false; }

std::string WinSystemProbes::ExpandEnvironmentName(std::string_view name) {
  const std::string source = "%" + std::string(name) + "%";
  std::vector<char> buffer(266240);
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

// ---- Files ----

WinFiles::WinFiles() : mainThread_(GetCurrentThreadId()) {}

bool WinFiles::ListFolder(std::string_view pattern, std::vector<FolderEntry>& entries) {
  WIN32_FIND_DATAA data;
  winlib::unique_find find(FindFirstFileA(std::string(pattern).c_str(), &data));
  if (!find) return GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    const std::string name = data.cFileName;
    if (name == "." || name == "..") continue;
    entries.push_back({name, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                       (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0});
  } while (FindNextFileA(find.get(), &data));
  return true;
}

bool WinFiles::FileExists(std::string_view path) {
  const DWORD attributes = GetFileAttributesA(std::string(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool WinFiles::FolderExists(std::string_view path) { return pkw::FolderExists(path); }

bool WinFiles::DeleteFileNormal(std::string_view path) {
  const std::string file(path);
  const DWORD attributes = GetFileAttributesA(file.c_str());
  // A link to a file is never deleted: under Wine that deletes its target.
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
    return false;
  SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
  return DeleteFileA(file.c_str()) != 0;
}

bool WinFiles::RemoveFolder(std::string_view path) {
  const std::string folder(path);
  const DWORD attributes = GetFileAttributesA(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return false;
  return RemoveDirectoryA(folder.c_str()) != 0;
}

FolderFacts WinFiles::FactsOf(std::string_view folder) { return GatherFolderFacts(folder); }

std::string WinFiles::NewTempFile(std::string_view folder) {
  char path[MAX_PATH] = {};
  return GetTempFileNameA(std::string(folder).c_str(), "pkw", 0, path) ? std::string(path) : std::string();
}

std::string WinFiles::ShortPath(std::string_view path) {
  char buffer[MAX_PATH] = {};
  const DWORD length = GetShortPathNameA(std::string(path).c_str(), buffer, MAX_PATH);
  return length == 0 || length >= MAX_PATH ? std::string() : std::string(buffer, length);
}

std::string WinFiles::FoundName(std::string_view path) {
  WIN32_FIND_DATAA data;
  winlib::unique_find find(FindFirstFileA(std::string(path).c_str(), &data));
  return find ? std::string(data.cFileName) : std::string();
}

bool WinFiles::DiskSpace(std::string_view path, uint64_t& freeBytes, uint64_t& totalBytes) {
  ULARGE_INTEGER available{}, total{};
  if (!GetDiskFreeSpaceExA(std::string(path).c_str(), &available, &total, nullptr)) return false;
  freeBytes = available.QuadPart;
  totalBytes = total.QuadPart;
  return true;
}

bool WinFiles::ReadLines(std::string_view path, winlib::TStringList& lines) {
  winlib::unique_file file(CreateFileA(std::string(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  std::string data;
  char chunk[65536];
  DWORD got = 0;
  while (ReadFile(file.get(), chunk, sizeof chunk, &got, nullptr) && got > 0) data.append(chunk, got);
  lines.Clear();
  size_t start = 0;
  for (size_t i = 0; i < data.size(); ++i) {
    if (data[i] != '\r' && data[i] != '\n') continue;
    lines.Add(std::string_view(data).substr(start, i - start));
    if (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < data.size()) lines.Add(std::string_view(data).substr(start));
  return true;
}

namespace {

// The file holding exactly the bytes from its start, flushed.
bool Rewrite(HANDLE file, std::string_view bytes) {
  if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
  return winlib::WriteAll(file, bytes) && SetEndOfFile(file) && FlushFileBuffers(file);
}

// A copy of the old bytes in the temporary folder while the file is rewritten; '' when none
// could be made.
std::string SaveBackup(std::string_view bytes) {
  char folder[MAX_PATH] = {}, backup[MAX_PATH] = {};
  const DWORD n = GetTempPathA(MAX_PATH, folder);
  if (n == 0 || n >= MAX_PATH || !GetTempFileNameA(folder, "pkw", 0, backup)) return std::string();
  if (WriteFileBytes(backup, bytes)) return backup;
  DeleteFileA(backup);
  return std::string();
}

}  // namespace

bool WinFiles::ReplaceLines(std::string_view path, const winlib::TStringList& lines) {
  std::string data;
  for (const std::string& line : lines) (data += line) += "\r\n";
  // Rewritten in place, so that the file stays itself: its access list, its hard links and its
  // other attributes are kept, and a read-only folder does not matter. A failed write puts
  // the old bytes back; a copy of them waits in the temporary folder until the write is done.
  const std::string target(path);
  const DWORD attributes = GetFileAttributesA(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    winlib::unique_file fresh(
        CreateFileA(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (fresh && Rewrite(fresh.get(), data)) return true;
    if (fresh) DeleteFileA(target.c_str());
    return false;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return false;
  const std::optional<std::string> old = ReadFileBytes(target);
  if (!old) return false;
  const std::string backup = SaveBackup(*old);
  if (backup.empty()) return false;
  SetFileAttributesA(target.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  winlib::unique_file file(CreateFileA(target.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  const bool written = file && Rewrite(file.get(), data);
  // The backup goes once the file holds whole bytes again, old or new (or was never opened).
  if (!file || written || Rewrite(file.get(), *old)) DeleteFileA(backup.c_str());
  if (!written) SetFileAttributesA(target.c_str(), attributes);
  return written;
}

std::string WinFiles::ReadIniEntry(std::string_view file, std::string_view section, std::string_view key) {
  char value[MAX_PATH] = {};
  const DWORD length = GetPrivateProfileStringA(std::string(section).c_str(), std::string(key).c_str(), "", value,
                                                MAX_PATH, std::string(file).c_str());
  return std::string(value, length);
}

void WinFiles::WakeMainThread() { PostThreadMessageA(mainThread_, WM_NULL, 0, 0); }

}  // namespace pkw
