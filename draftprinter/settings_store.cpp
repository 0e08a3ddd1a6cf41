/*
 * Reads and writes the Windows sources of the settings: the program's folder, the ini file read
 * whole into an IniText, and the four string values under the user's key. LoadAllSettings gathers
 * the ini text, the stored values and the installed printers, and passes them to LoadSettings,
 * which builds the list and the selection.
 */
#include "settings_store.h"

#include <windows.h>

#include <algorithm>

#include "win32/handle.h"
#include "win32/registry.h"
#include "win_printers.h"

namespace tvdraft {

std::string AppDir() {
  std::string path(MAX_PATH, '\0');
  for (;;) {
    DWORD n = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // A result equal to the buffer size means the path was cut short, so the buffer doubles and
    // the call repeats: 260 bytes, then 520.
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  auto slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

IniText ReadIniFile(const std::string& path) {
  std::string text;
  winlib::unique_file f(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size;
  // Only a disk file whose size can be read is read. Write sharing lets the file be read while
  // another process holds it open for writing.
  if (f && GetFileType(f.get()) == FILE_TYPE_DISK && GetFileSizeEx(f.get(), &size)) {
    text.resize(static_cast<size_t>(size.QuadPart));
    size_t done = 0;
    DWORD n = 0;
    // ReadFile takes a 32-bit count, so each read asks for at most 1 MiB. A failed or zero-byte
    // read ends the loop, and the text keeps only what was read.
    while (done < text.size() &&
           ReadFile(f.get(), text.data() + done, static_cast<DWORD>(std::min<size_t>(text.size() - done, 1 << 20)), &n,
                    nullptr) &&
           n > 0) {
      done += n;
    }
    text.resize(done);
  }
  return IniText(text);
}

namespace {
// A string value's text: empty when the value is missing, absent when it holds another type
// or cannot be read.
std::optional<std::string> ReadText(HKEY key, const char* name) {
  for (int attempt = 0; attempt < 3; ++attempt) {  // the value may change between the calls
    DWORD type = 0, size = 0;
    LONG rc = RegQueryValueExA(key, name, nullptr, &type, nullptr, &size);
    if (rc == ERROR_FILE_NOT_FOUND) return std::string();
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::nullopt;
    std::string text(size, '\0');
    rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size);
    // ERROR_MORE_DATA means the value grew after the size query, so the next attempt asks for the
    // size again.
    if (rc == ERROR_MORE_DATA) continue;
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::nullopt;
    text.resize(std::min<size_t>(size, text.size()));
    // Stored strings end with their NUL; the text stops at the first one.
    if (auto z = text.find('\0'); z != std::string::npos) text.resize(z);
    return text;
  }
  return std::nullopt;
}
}  // namespace

std::optional<StoredSettings> ReadStoredSettings() {
  auto key = winlib::RegistryKey::Open(HKEY_CURRENT_USER, kSettingsKey, KEY_READ);
  if (!key) return std::nullopt;
  StoredSettings s;
  s.Printer = ReadText(key->get(), "Printer");
  s.Port = ReadText(key->get(), "Port");
  s.IPAddress = ReadText(key->get(), "IP Address");
  s.IPPort = ReadText(key->get(), "IP Port");
  return s;
}

void WriteStoredSettings(const std::string& printer, const std::string& port, const std::string& ipAddress,
                         const std::string& ipPort) {
  winlib::RegistryKey::Open(HKEY_CURRENT_USER, kCompanyKey, KEY_ALL_ACCESS, true);
  auto key = winlib::RegistryKey::Open(HKEY_CURRENT_USER, kSettingsKey, KEY_ALL_ACCESS, true);
  key->WriteString("Printer", printer);
  key->WriteString("Port", port);
  // For any other port, the stored IP values are left as they were.
  if (port == kTcpPort) {
    key->WriteString("IP Address", ipAddress);
    key->WriteString("IP Port", ipPort);
  }
}

LoadedSettings LoadAllSettings() {
  const IniText ini = ReadIniFile(AppDir() + "\\TvDraft.ini");
  auto stored = ReadStoredSettings();
  auto printers = InstalledPrinters();
  std::string current = printers.empty() ? std::string() : CurrentPrinter();
  return LoadSettings(ini, stored, printers, current);
}

}  // namespace tvdraft
