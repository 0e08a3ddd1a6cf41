#include "settings_store.h"

#include <windows.h>

#include "win32/registry.h"
#include "win_printers.h"

namespace tvdraft {

std::string AppDir() {
  std::string path(MAX_PATH, '\0');
  for (;;) {
    DWORD n = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  auto slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::optional<StoredSettings> ReadStoredSettings() {
  auto key = winlib::RegistryKey::Open(HKEY_CURRENT_USER, kSettingsKey, KEY_READ);
  if (!key) return std::nullopt;
  StoredSettings s;
  s.Printer = key->ReadString("Printer").value_or("");
  s.Port = key->ReadString("Port").value_or("");
  s.IPAddress = key->ReadString("IP Address").value_or("");
  s.IPPort = key->ReadString("IP Port").value_or("");
  return s;
}

void WriteStoredSettings(const std::string& printer, const std::string& port, const std::string& ipAddress,
                         const std::string& ipPort) {
  winlib::RegistryKey::Open(HKEY_CURRENT_USER, kCompanyKey, KEY_ALL_ACCESS, true);
  auto key = winlib::RegistryKey::Open(HKEY_CURRENT_USER, kSettingsKey, KEY_ALL_ACCESS, true);
  key->WriteString("Printer", printer);
  key->WriteString("Port", port);
  if (port == kTcpPort) {
    key->WriteString("IP Address", ipAddress);
    key->WriteString("IP Port", ipPort);
  }
}

LoadedSettings LoadAllSettings() {
  ProfileIni ini(AppDir() + "\\TvDraft.ini");
  auto stored = ReadStoredSettings();
  auto printers = InstalledPrinters();
  std::string current = printers.empty() ? std::string() : CurrentPrinter();
  return LoadSettings(ini, stored, printers, current);
}

}  // namespace tvdraft
