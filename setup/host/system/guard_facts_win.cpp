/*
 * Reads, at each call, the folders the guard keeps beyond the CSIDL list. Known folders come from
 * the shell's known-folder manager, profiles from the ProfileList key, and temporary folders from
 * the user's Environment key plus two default places. Registry reads use the 64-bit view and go
 * through TextValue, which gives '' instead of failing. A missing value therefore leaves an empty
 * string in the list rather than ending the read, and callers meet those empty entries.
 */
#include "system/guard_facts_win.h"

#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <optional>

#include "core/path_text.h"
#include "system/shell_utils_win.h"
#include "win32/com.h"
#include "win32/registry.h"

namespace pkw {

namespace {

std::string Expanded(const std::string& text) {
  char expanded[MAX_PATH * 4];
  const DWORD n = ExpandEnvironmentStringsA(text.c_str(), expanded, sizeof expanded);
  // The result counts the terminating zero, so a larger n means the buffer was too small. Either
  // failure gives '' rather than a cut path.
  return n == 0 || n > sizeof expanded ? std::string() : std::string(expanded);
}

std::optional<winlib::RegistryKey> OpenKey(HKEY root, const std::string& path) {
  return winlib::RegistryKey::Open(root, path, KEY_READ | KEY_WOW64_64KEY);
}

// A text value with its variables expanded; '' when missing or of another type (where the
// key's own reader would throw: a guard's read must not).
std::string TextValue(HKEY key, const char* name) {
  char value[MAX_PATH * 4] = {};
  // One byte is held back, and the buffer starts zeroed. A stored string without its own
  // terminator therefore still ends in a zero.
  DWORD size = sizeof value - 1, type = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ))
    return std::string();
  // Stops at the first zero within the bytes read, so a value stored with its terminator is not
  // kept with a trailing zero.
  return Expanded(std::string(value, strnlen(value, size)));
}

}  // namespace

std::vector<std::string> KnownFolderPaths() {
  const winlib::ComApartment apartment;
  winlib::ComPtr<IKnownFolderManager> manager;
  std::vector<std::string> paths;
  if (FAILED(CoCreateInstance(CLSID_KnownFolderManager, nullptr, CLSCTX_INPROC_SERVER, IID_IKnownFolderManager,
                              manager.put_void())))
    return paths;
  KNOWNFOLDERID* ids = nullptr;
  UINT count = 0;
  if (FAILED(manager->GetFolderIds(&ids, &count))) return paths;
  // The default user's token (-1) gives the folders a new profile starts with.
  for (UINT i = 0; i < count; ++i) {
    for (HANDLE token : {HANDLE(nullptr), HANDLE(-1)}) {
      PWSTR path = nullptr;
      // KF_FLAG_DONT_VERIFY returns the path even when the folder does not exist. A folder that is
      // only planned is still guarded.
      if (SUCCEEDED(SHGetKnownFolderPath(ids[i], KF_FLAG_DONT_VERIFY, token, &path)) && path && path[0])
        paths.push_back(AnsiPathSafe(path));
      // Freed on each pass, failed calls included; freeing a null pointer does nothing.
      CoTaskMemFree(path);
    }
  }
  CoTaskMemFree(ids);
  return paths;
}

ProfileListFolders ReadProfileList() {
  ProfileListFolders found;
  const auto list = OpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList");
  if (!list) return found;
  found.profilesFolders.push_back(TextValue(list->get(), "ProfilesDirectory"));
  for (const char* name : {"Default", "Public"}) found.profiles.push_back(TextValue(list->get(), name));
  char sid[256];
  for (DWORD index = 0;; ++index) {
    // Reset on each pass, because the call overwrites it with the length of the name it returned.
    DWORD size = sizeof sid;
    if (RegEnumKeyExA(list->get(), index, sid, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    if (const auto entry = OpenKey(list->get(), sid))
      found.profiles.push_back(TextValue(entry->get(), "ProfileImagePath"));
  }
  return found;
}

std::vector<std::string> UserTempFolders(std::string_view localAppData, std::string_view profile) {
  std::vector<std::string> folders;
  if (const auto environment = OpenKey(HKEY_CURRENT_USER, "Environment")) {
    for (const char* name : {"TEMP", "TMP"}) folders.push_back(TextValue(environment->get(), name));
  }
  if (!localAppData.empty()) folders.push_back(IncludeBackslash(localAppData) + "Temp");
  if (!profile.empty()) folders.push_back(IncludeBackslash(profile) + "AppData\\Local\\Temp");
  return folders;
}

}  // namespace pkw
