/*
 * Opens or creates registry keys owned by unique_hkey, reads REG_SZ and REG_EXPAND_SZ values in
 * two queries (size, then data) and writes REG_SZ values, turning failures into Win32Error with
 * the system's code.
 */
#include "win32/registry.h"

#include <vector>

#include "win32/error.h"

namespace winlib {

namespace {
std::string TrimPath(const std::string& path) {
  // A leading backslash names the root itself; the API wants a relative path.
  size_t i = 0;
  while (i < path.size() && path[i] == '\\') ++i;
  // For example "\Software\X" becomes "Software\X".
  return path.substr(i);
}
}  // namespace

std::optional<RegistryKey> RegistryKey::Open(HKEY root, const std::string& path, REGSAM access, bool create) {
  HKEY k = nullptr;
  std::string rel = TrimPath(path);
  LONG rc;
  if (create) {
    rc = RegCreateKeyExA(root, rel.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &k, nullptr);
    // rc is the error itself: the registry functions return their code instead of setting the last
    // error.
    if (rc != ERROR_SUCCESS) throw Win32Error("Failed to create key " + path + ": " + SystemErrorText(rc), rc);
  } else {
    rc = RegOpenKeyExA(root, rel.c_str(), 0, access, &k);
    // Any failure to open, not only a missing key, yields no key.
    if (rc != ERROR_SUCCESS) return std::nullopt;
  }
  return RegistryKey(k);
}

std::optional<std::string> RegistryKey::ReadString(const std::string& name) const {
  DWORD type = 0, size = 0;
  LONG rc = RegQueryValueExA(key_.get(), name.c_str(), nullptr, &type, nullptr, &size);
  if (rc == ERROR_FILE_NOT_FOUND) return std::nullopt;
  if (rc != ERROR_SUCCESS) throw Win32Error("Failed to get data for '" + name + "'", rc);
  // REG_EXPAND_SZ text is returned as stored, with its variables not expanded.
  if (type != REG_SZ && type != REG_EXPAND_SZ) throw Win32Error("Invalid data type for '" + name + "'", 0);
  // One byte more than reported, so a terminator fits even when the stored data has none.
  std::vector<char> buf(size + 1);
  rc = RegQueryValueExA(key_.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &size);
  if (rc != ERROR_SUCCESS) throw Win32Error("Failed to get data for '" + name + "'", rc);
  // size now holds the bytes the second query actually wrote.
  buf[size] = '\0';
  std::string s(buf.data(), size);
  // Stored strings end with their NUL; the text stops at the first one.
  if (auto z = s.find('\0'); z != std::string::npos) s.resize(z);
  return s;
}

void RegistryKey::WriteString(const std::string& name, const std::string& value) {
  LONG rc = RegSetValueExA(key_.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>(value.size() + 1));
  if (rc != ERROR_SUCCESS) throw Win32Error("Failed to set data for '" + name + "'", rc);
}

}  // namespace winlib
