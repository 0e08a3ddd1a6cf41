// The registry statements' side of WinRegistry: every hive, the 32- and 64-bit views,
// typed values, and deletion of keys and values.
#include <windows.h>

#include <string>
#include <vector>

#include "core/registry_guard.h"
#include "system/registry_win.h"
#include "win32/handle.h"

namespace pkw {

namespace {

HKEY HiveKey(RegistryHive hive) {
  switch (hive) {
    case RegistryHive::ClassesRoot:
      return HKEY_CLASSES_ROOT;
    case RegistryHive::CurrentUser:
      return HKEY_CURRENT_USER;
    case RegistryHive::LocalMachine:
      return HKEY_LOCAL_MACHINE;
    case RegistryHive::Users:
      return HKEY_USERS;
    case RegistryHive::CurrentConfig:
      break;
  }
  return HKEY_CURRENT_CONFIG;
}

// The API wants key paths relative to the hive.
std::string RelativePath(std::string_view key) {
  while (!key.empty() && key.front() == '\\') key.remove_prefix(1);
  return std::string(key);
}

// RegDeleteKeyExA names the view to delete in; systems without it (before XP x64) have one view.
LONG DeleteKeyIn(HKEY parent, const std::string& child, unsigned view) {
  using DeleteKeyExFn = LONG(WINAPI*)(HKEY, LPCSTR, REGSAM, DWORD);
  HMODULE advapi = GetModuleHandleA("advapi32.dll");
  auto deleteKeyEx =
      advapi ? reinterpret_cast<DeleteKeyExFn>(reinterpret_cast<void*>(GetProcAddress(advapi, "RegDeleteKeyExA")))
             : nullptr;
  if (deleteKeyEx) return deleteKeyEx(parent, child.c_str(), view, 0);
  return RegDeleteKeyA(parent, child.c_str());
}

// Depth first: a key goes once its subkeys are gone.
bool DeleteTree(HKEY parent, const std::string& child, unsigned view, int depth) {
  if (depth > 512) return false;  // deeper than the registry allows: something is wrong
  HKEY opened = nullptr;
  if (RegOpenKeyExA(parent, child.c_str(), 0, KEY_READ | KEY_WRITE | view, &opened) != ERROR_SUCCESS) return false;
  winlib::unique_hkey key(opened);
  std::vector<std::string> subkeys;
  char name[256];
  for (DWORD i = 0;; ++i) {
    DWORD length = sizeof name;
    const LONG rc = RegEnumKeyExA(key.get(), i, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS) return false;
    subkeys.emplace_back(name, length);
  }
  for (const std::string& sub : subkeys) DeleteTree(key.get(), sub, view, depth + 1);
  key.reset();
  return DeleteKeyIn(parent, child, view) == ERROR_SUCCESS;
}

}  // namespace

RegistryReadResult WinRegistry::ReadRegistryValue(RegistryHive hive, unsigned view, std::string_view key,
                                                  std::string_view valueName, RegistryValue& value) {
  HKEY opened = nullptr;
  if (RegOpenKeyExA(HiveKey(hive), RelativePath(key).c_str(), 0, KEY_READ | view, &opened) != ERROR_SUCCESS)
    return RegistryReadResult::NoKey;
  winlib::unique_hkey handle(opened);
  const std::string name(valueName);
  std::vector<BYTE> data(256);
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD type = 0;
    DWORD size = static_cast<DWORD>(data.size());
    const LONG rc = RegQueryValueExA(handle.get(), name.c_str(), nullptr, &type, data.data(), &size);
    if (rc == ERROR_MORE_DATA) {
      data.resize(size + 1);
      continue;
    }
    if (rc == ERROR_FILE_NOT_FOUND) return RegistryReadResult::NoValue;
    if (rc != ERROR_SUCCESS) return RegistryReadResult::Failed;
    switch (type) {
      case REG_SZ:
      case REG_EXPAND_SZ: {
        // A stored text may lack its terminating NUL; it ends at the first one.
        std::string text(reinterpret_cast<const char*>(data.data()), size);
        if (const size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
        value.type = type == REG_SZ ? RegistryValueType::String : RegistryValueType::ExpandString;
        value.text = text;
        return RegistryReadResult::Read;
      }
      case REG_DWORD:
        if (size != sizeof(DWORD)) return RegistryReadResult::Failed;
        value.type = RegistryValueType::Number32;
        value.number = *reinterpret_cast<const DWORD*>(data.data());
        return RegistryReadResult::Read;
      case REG_BINARY:
        value.type = RegistryValueType::Binary;
        return RegistryReadResult::Read;
      default:
        value.type = RegistryValueType::Other;
        return RegistryReadResult::Read;
    }
  }
  return RegistryReadResult::Failed;
}

bool WinRegistry::DeleteRegistryKeyTree(RegistryHive hive, unsigned view, std::string_view key) {
  // '' would be the hive itself, and a path ending in a backslash (built from an empty name)
  // the parent of the key meant.
  const std::string path = RelativePath(key);
  if (path.empty() || path.back() == '\\' || !WhyNotToDeleteKey(FullKeyPath(hive, path)).empty()) return false;
  return DeleteTree(HiveKey(hive), path, view, 0);
}

bool WinRegistry::DeleteRegistryKey64(RegistryHive hive, std::string_view key) {
  const std::string path = RelativePath(key);
  const size_t last = path.rfind('\\');
  if (last == std::string::npos || !WhyNotToDeleteKey(FullKeyPath(hive, path)).empty()) return false;
  HKEY opened = nullptr;
  if (RegOpenKeyExA(HiveKey(hive), path.substr(0, last).c_str(), 0, KEY_WRITE, &opened) != ERROR_SUCCESS) return false;
  winlib::unique_hkey parent(opened);
  // The system refuses a key that still has subkeys.
  return DeleteKeyIn(parent.get(), path.substr(last + 1), KEY_WOW64_64KEY) == ERROR_SUCCESS;
}

bool WinRegistry::DeleteRegistryValueIn(RegistryHive hive, unsigned view, std::string_view key,
                                        std::string_view valueName) {
  HKEY opened = nullptr;
  if (RegOpenKeyExA(HiveKey(hive), RelativePath(key).c_str(), 0, KEY_READ | KEY_WRITE | view, &opened) != ERROR_SUCCESS)
    return false;
  winlib::unique_hkey handle(opened);
  return RegDeleteValueA(handle.get(), std::string(valueName).c_str()) == ERROR_SUCCESS;
}

}  // namespace pkw
