#include "msi/install_system_win.h"

#include <windows.h>
#include <shlobj.h>

#include <optional>
#include <vector>

#include "system/file_utils_win.h"
#include "messages/messages.h"
#include "msi/msi_api_win.h"
#include "msi/msi_package_edits_win.h"
#include "msi/msi_thread_win.h"
#include "core/path_text.h"
#include "install/recorded_actions.h"
#include "system/shell_utils_win.h"
#include "win32/error.h"
#include "win32/handle.h"
#include "win32/system_library.h"

namespace pkw {

namespace {

// kernel32 functions that older systems lack, looked up when called.
template <class F>
F Kernel32Function(const char* name) {
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  return kernel ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(kernel, name))) : nullptr;
}

// The engine's own keys (uninstall entries, identity cache, resume value) lie where a 32-bit
// setup program puts them for a 32-bit package, and in the 64-bit view once the script set
// 64-bit mode: the x86_64 build keeps them where the shipped i686 build does. 32-bit Windows
// ignores the flag.
REGSAM PackageView(const EngineState& state) { return Is64BitMode(state) ? KEY_WOW64_64KEY : KEY_WOW64_32KEY; }
constexpr REGSAM kBothViews[] = {KEY_WOW64_32KEY, KEY_WOW64_64KEY};

// advapi32 functions that older systems lack (the registry views came with 64-bit Windows).
template <class F>
F Advapi32Function(const char* name) {
  HMODULE advapi = GetModuleHandleA("advapi32.dll");
  return advapi ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(advapi, name))) : nullptr;
}
using DeleteKeyExFn = LONG(WINAPI*)(HKEY, LPCSTR, REGSAM, DWORD);

// The key with everything below it, in one view. RegDeleteTree takes no view: the key is
// opened in the view and emptied, then removed by RegDeleteKeyEx.
bool DeleteTreeInView(HKEY root, const std::string& path, REGSAM view) {
  using DeleteTreeFn = LONG(WINAPI*)(HKEY, LPCSTR);
  auto deleteTree = Advapi32Function<DeleteTreeFn>("RegDeleteTreeA");
  auto deleteKeyEx = Advapi32Function<DeleteKeyExFn>("RegDeleteKeyExA");
  if (!deleteTree || !deleteKeyEx) return false;
  HKEY opened = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | KEY_SET_VALUE | view,
                    &opened) == ERROR_SUCCESS) {
    const winlib::unique_hkey key(opened);
    deleteTree(key.get(), nullptr);
  }
  deleteKeyEx(root, path.c_str(), view, 0);
  return true;
}

// The key in one view when it holds neither values nor subkeys. The system refuses to remove
// a key with subkeys, so one created meanwhile keeps it all the same.
bool DeleteEmptyKeyInView(HKEY root, const std::string& path, REGSAM view) {
  HKEY opened = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_QUERY_VALUE | view, &opened) != ERROR_SUCCESS) return false;
  DWORD subkeys = 0;
  DWORD values = 0;
  {
    const winlib::unique_hkey key(opened);
    if (RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                         nullptr, nullptr) != ERROR_SUCCESS)
      return false;
  }
  if (subkeys != 0 || values != 0) return false;
  // Systems without views have a single one: the plain call removes only a key without subkeys.
  if (auto deleteKeyEx = Advapi32Function<DeleteKeyExFn>("RegDeleteKeyExA"))
    return deleteKeyEx(root, path.c_str(), view, 0) == ERROR_SUCCESS;
  return RegDeleteKeyA(root, path.c_str()) == ERROR_SUCCESS;
}

HKEY RootKey(RegistryRoot root) { return root == RegistryRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

std::string RootName(RegistryRoot root) {
  return root == RegistryRoot::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

// The API wants key paths relative to the root.
std::string RelativeKey(std::string_view key) {
  while (!key.empty() && key.front() == '\\') key.remove_prefix(1);
  return std::string(key);
}

// The absolute form of a path that names its drive and folder in full ("C:\..." or
// "\\server\share\..."), without trailing backslash; '' for anything else.
std::string FullPathOf(std::string_view path) {
  const bool drive = path.size() >= 3 && path[1] == ':' && path[2] == '\\';
  const bool share = path.size() >= 2 && path[0] == '\\' && path[1] == '\\';
  if (!drive && !share) return std::string();
  char full[MAX_PATH * 4];
  const DWORD n = GetFullPathNameA(std::string(path).c_str(), sizeof full, full, nullptr);
  if (n == 0 || n >= sizeof full) return std::string();
  std::string result(full, n);
  while (result.size() > 3 && result.back() == '\\') result.pop_back();
  return result;
}

DWORD AttributesOf(std::string_view path) { return GetFileAttributesA(std::string(path).c_str()); }

bool IsReparsePoint(std::string_view path) {
  const DWORD attributes = AttributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// The lines of a text: CR LF, LF or CR ends a line; a last line without an end counts.
void SplitLines(std::string_view text, winlib::TStringList& lines) {
  lines.BeginUpdate();
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.Add(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.Add(text.substr(start));
  lines.EndUpdate();
}

}  // namespace

// ---- Files and folders ----

bool WinInstallSystem::FolderExists(std::string_view path) { return pkw::FolderExists(path); }

bool WinInstallSystem::ReadLines(std::string_view path, winlib::TStringList& lines) {
  const std::optional<std::string> data = ReadFileBytes(std::string(path));
  if (!data) return false;
  lines.Clear();
  SplitLines(*data, lines);
  return true;
}

bool WinInstallSystem::WriteLines(std::string_view path, const winlib::TStringList& lines) {
  std::string data;
  for (const std::string& line : lines) (data += line) += "\r\n";
  const std::string target(path), fresh = target + ".new";
  if (WriteFileBytes(fresh, data) &&
      MoveFileExA(fresh.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  DeleteFileA(fresh.c_str());
  return false;
}

bool WinInstallSystem::RemoveFile(std::string_view path) { return DeleteFileA(std::string(path).c_str()) != 0; }

bool WinInstallSystem::CopyFileOver(std::string_view from, std::string_view to) {
  const std::string target(to);
  SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
  return CopyFileReplacing(from, target);
}

bool WinInstallSystem::ForceFolders(std::string_view path) { return pkw::ForceFolders(path); }

bool WinInstallSystem::RemoveEmptyFolder(std::string_view path) {
  // Removing a linked folder can reach its target (Wine), so a link is left alone.
  const std::string folder = ExcludeBackslash(path);
  if (folder.empty() || IsReparsePoint(folder)) return false;
  return RemoveDirectoryA(folder.c_str()) != 0;
}

bool WinInstallSystem::RemoveFolderTree(std::string_view path) {
  // Only a full path is taken ("C:" alone is the current folder of drive C), and only a folder
  // that may be emptied (no root, no link, no system folder). Links inside are never entered;
  // EmptyFolder leaves them, and the folder then stays.
  if (FullPathOf(path).empty()) return false;
  const FolderFacts facts = GatherFolderFacts(path);
  if (!WhyNotToEmpty(facts).empty()) return false;
  const std::string folder = ExcludeBackslash(facts.fullPath);
  if (!pkw::FolderExists(folder)) return true;
  if (!EmptyFolder(folder, true)) return false;
  RemoveDirectoryA(folder.c_str());
  return !pkw::FolderExists(folder);
}

bool WinInstallSystem::MoveFolder(std::string_view from, std::string_view to) {
  return MoveFileA(ExcludeBackslash(from).c_str(), ExcludeBackslash(to).c_str()) != 0;
}

void WinInstallSystem::DeleteAtReboot(std::string_view path) { DeleteFileAtReboot(path); }

void WinInstallSystem::SetHidden(std::string_view path) {
  const std::string target(path);
  const DWORD attributes = GetFileAttributesA(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  // FILE_ATTRIBUTE_NORMAL stands only alone.
  SetFileAttributesA(target.c_str(), (attributes & ~FILE_ATTRIBUTE_NORMAL) | FILE_ATTRIBUTE_HIDDEN);
}

void WinInstallSystem::CompressPath(std::string_view path, bool compressed) { pkw::CompressPath(path, compressed); }

std::vector<std::string> WinInstallSystem::ListFiles(std::string_view pattern) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA entry;
  const winlib::unique_find search(FindFirstFileA(std::string(pattern).c_str(), &entry));
  if (!search) return names;
  do {
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.emplace_back(entry.cFileName);
  } while (FindNextFileA(search.get(), &entry));
  return names;
}

bool WinInstallSystem::BrowseForFolder(std::uintptr_t owner, std::string_view title, std::string& folder) {
  return pkw::BrowseForFolder(title, L"", folder, reinterpret_cast<HWND>(owner));
}

// ---- System ----

std::string WinInstallSystem::SpecialFolder(int csidl) {
  // The interpreter asks for the cache root before every statement; the shell's answer does
  // not change during a run and costs a millisecond or more under Wine.
  if (auto known = specialFolders_.find(csidl); known != specialFolders_.end()) return known->second;
  std::string path = ShellFolder(csidl);
  if (path.empty()) return path;
  while (path.size() > 3 && path.back() == '\\') path.pop_back();
  specialFolders_.emplace(csidl, path);
  return path;
}

int WinInstallSystem::OsMajorVersion() {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExA(&info)) return 0;
  return static_cast<int>(info.dwMajorVersion);
}

bool WinInstallSystem::IsWow64() {
  using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
  auto isWow64Process = Kernel32Function<IsWow64ProcessFn>("IsWow64Process");
  BOOL wow64 = FALSE;
  return isWow64Process && isWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

std::string WinInstallSystem::NewGuidUpper() { return pkw::NewGuidUpper(); }

void WinInstallSystem::DisableFsRedirection() {
  using DisableFn = BOOL(WINAPI*)(PVOID*);
  if (auto disable = Kernel32Function<DisableFn>("Wow64DisableWow64FsRedirection")) {
    PVOID previous = nullptr;
    if (disable(&previous)) fsRedirectionState_ = previous;
  }
}

void WinInstallSystem::RevertFsRedirection() {
  using RevertFn = BOOL(WINAPI*)(PVOID);
  if (auto revert = Kernel32Function<RevertFn>("Wow64RevertWow64FsRedirection")) revert(fsRedirectionState_);
  fsRedirectionState_ = nullptr;
}

// ---- Registry ----

bool WinInstallSystem::ReadRegistryString(RegistryRoot root, std::string_view key, std::string_view valueName,
                                          std::string& value) {
  HKEY opened = nullptr;
  if (RegOpenKeyExA(RootKey(root), RelativeKey(key).c_str(), 0, KEY_READ | PackageView(state_), &opened) !=
      ERROR_SUCCESS)
    return false;
  winlib::unique_hkey handle(opened);
  const std::string name(valueName);
  std::vector<char> data(256);
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD type = 0;
    DWORD size = static_cast<DWORD>(data.size());
    const LONG rc =
        RegQueryValueExA(handle.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
    if (rc == ERROR_MORE_DATA) {
      data.resize(size + 1);
      continue;
    }
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
    // A stored text may lack its terminating NUL; it ends at the first one.
    std::string text(data.data(), size);
    if (const size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
    value = text;
    return true;
  }
  return false;
}

void WinInstallSystem::WriteRegistryString(RegistryRoot root, std::string_view key, std::string_view valueName,
                                           std::string_view value) {
  const std::string path = RelativeKey(key);
  HKEY created = nullptr;
  LONG rc = RegCreateKeyExA(RootKey(root), path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_SET_VALUE | PackageView(state_), nullptr, &created, nullptr);
  if (rc != ERROR_SUCCESS)
    throw winlib::Win32Error(
        "Unable to create key " + RootName(root) + "\\" + path + ": " + winlib::SystemErrorText(static_cast<DWORD>(rc)),
        static_cast<DWORD>(rc));
  winlib::unique_hkey handle(created);
  const std::string name(valueName), text(value);
  rc = RegSetValueExA(handle.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                      static_cast<DWORD>(text.size() + 1));
  if (rc != ERROR_SUCCESS)
    throw winlib::Win32Error("Unable to write value '" + name + "' of " + RootName(root) + "\\" + path + ": " +
                                 winlib::SystemErrorText(static_cast<DWORD>(rc)),
                             static_cast<DWORD>(rc));
}

bool WinInstallSystem::DeleteRegistryValue(RegistryRoot root, std::string_view key, std::string_view valueName) {
  // Gone from both views: a value an earlier build left in the other one goes too.
  bool deleted = false;
  for (REGSAM view : kBothViews) {
    HKEY opened = nullptr;
    if (RegOpenKeyExA(RootKey(root), RelativeKey(key).c_str(), 0, KEY_SET_VALUE | view, &opened) != ERROR_SUCCESS)
      continue;
    winlib::unique_hkey handle(opened);
    deleted = RegDeleteValueA(handle.get(), std::string(valueName).c_str()) == ERROR_SUCCESS || deleted;
  }
  return deleted;
}

void WinInstallSystem::DeleteRegistryTree(RegistryRoot root, std::string_view key) {
  // A path with no key name of its own (empty, or ending in a backslash, as when the name it
  // was built from is empty) would name the root or the parent: refused.
  const std::string path = RelativeKey(key);
  if (path.empty() || path.back() == '\\') return;
  // Gone from both views: a remove leaves nothing behind, also of an earlier build's keys.
  bool deleted = false;
  for (REGSAM view : kBothViews) deleted = DeleteTreeInView(RootKey(root), path, view);
  if (deleted) return;
  // Systems before RegDeleteTree: the shell's recursive delete.
  using ShDeleteKeyFn = DWORD(WINAPI*)(HKEY, LPCSTR);
  const winlib::unique_hmodule shlwapi(winlib::LoadSystemLibrary("shlwapi.dll"));
  if (!shlwapi) return;
  if (auto shDeleteKey =
          reinterpret_cast<ShDeleteKeyFn>(reinterpret_cast<void*>(GetProcAddress(shlwapi.get(), "SHDeleteKeyA"))))
    shDeleteKey(RootKey(root), path.c_str());
}

bool WinInstallSystem::DeleteRegistryKeyIfEmpty(RegistryRoot root, std::string_view key) {
  // The same refusal as for a tree: a path that would name the root or a parent.
  const std::string path = RelativeKey(key);
  if (path.empty() || path.back() == '\\') return false;
  bool deleted = false;
  for (REGSAM view : kBothViews) deleted = DeleteEmptyKeyInView(RootKey(root), path, view) || deleted;
  return deleted;
}

// ---- Windows Installer ----

int WinInstallSystem::QueryProductState(std::string_view productCode) {
  return Msi().QueryProductStateA(std::string(productCode).c_str());
}

std::string WinInstallSystem::InstalledPackageCode(std::string_view productCode) {
  char code[260] = {};
  DWORD size = sizeof code;
  try {
    if (Msi().GetProductInfoA(std::string(productCode).c_str(), INSTALLPROPERTY_PACKAGECODE, code, &size) !=
        ERROR_SUCCESS)
      return std::string();
  } catch (const std::exception&) {
    return std::string();  // no Windows Installer: nothing is installed through it
  }
  return code;
}

int WinInstallSystem::RunWindowsInstaller(const InstallerRunRequest& request, std::string& errorText) {
  return pkw::RunWindowsInstaller(host_, state_, request, errorText);
}

void WinInstallSystem::UpdateShortcutTable(std::string_view packagePath, const winlib::TStringList& triples) {
  pkw::UpdateShortcutTable(packagePath, triples);
}

void WinInstallSystem::UpdateProgIdTable(std::string_view packagePath, const winlib::TStringList& triples) {
  pkw::UpdateProgIdTable(packagePath, triples);
}

int64_t WinInstallSystem::PackageFilesSize(std::string_view packagePath) { return pkw::PackageFilesSize(packagePath); }

}  // namespace pkw
