// The registry as the engine reaches it on Win32: the setup's own entries in the package's view
// (uninstall entries, identity cache, resume value); the registry statements' hives and views
// are in registry_views_win.cpp.
#include "system/registry_win.h"

#include <windows.h>

#include <string>

#include "core/registry_guard.h"
#include "install/recorded_actions.h"
#include "win32/error.h"
#include "win32/handle.h"
#include "win32/system_library.h"

namespace pkw {

namespace {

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

}  // namespace

bool WinRegistry::ReadRegistryString(RegistryRoot root, std::string_view key, std::string_view valueName,
                                     std::string& value) {
  return ReadRegistryText(*this, root, key, valueName, PackageView(state_), value);
}

void WinRegistry::WriteRegistryString(RegistryRoot root, std::string_view key, std::string_view valueName,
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

bool WinRegistry::DeleteRegistryValue(RegistryRoot root, std::string_view key, std::string_view valueName) {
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

void WinRegistry::DeleteRegistryTree(RegistryRoot root, std::string_view key) {
  // A path with no key name of its own (empty, or ending in a backslash, as when the name it
  // was built from is empty) would name the root or the parent: refused, as is a hive's top or
  // a key of the system's own.
  const std::string path = RelativeKey(key);
  if (path.empty() || path.back() == '\\' || !WhyNotToDeleteKey(FullKeyPath(HiveOf(root), path)).empty()) return;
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

bool WinRegistry::DeleteRegistryKeyIfEmpty(RegistryRoot root, std::string_view key) {
  // The same refusal as for a tree: a path that would name the root or a parent.
  const std::string path = RelativeKey(key);
  if (path.empty() || path.back() == '\\' || !WhyNotToDeleteKey(FullKeyPath(HiveOf(root), path)).empty()) return false;
  bool deleted = false;
  for (REGSAM view : kBothViews) deleted = DeleteEmptyKeyInView(RootKey(root), path, view) || deleted;
  return deleted;
}

}  // namespace pkw
