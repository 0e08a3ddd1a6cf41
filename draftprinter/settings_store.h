#pragma once
// Where the settings live on Windows: "TvDraft.ini" beside the program and the user's key.
#include <optional>
#include <string>

#include "ini_source.h"
#include "printer_list.h"
#include "win32/ini_file.h"

namespace tvdraft {

inline constexpr const char* kSettingsKey = "\\SOFTWARE\\Tarvell Corporation\\TvDraft";
inline constexpr const char* kCompanyKey = "\\SOFTWARE\\Tarvell Corporation";
inline constexpr const char* kApplyErrorText =
    "WRITE ERROR: You do not have permission to save these new settings. These settings will only be in effect "
    "while this instance of the program is running.";

// The folder of the program file, without a trailing backslash.
std::string AppDir();

// "TvDraft.ini" read through the Windows profile functions.
class ProfileIni final : public IIniSource {
 public:
  explicit ProfileIni(std::string path) : file_(std::move(path)) {}
  std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const override {
    return file_.ReadString(section, key, def);
  }
  std::vector<std::string> ReadKeys(std::string_view section) const override { return file_.ReadKeys(section); }

 private:
  winlib::IniFile file_;
};

// The user's stored values; empty when the key does not exist. A value that is not a string throws.
std::optional<StoredSettings> ReadStoredSettings();

// Writes "Printer" and "Port", and the IP values only for the TCP/IP port. Throws on failure.
void WriteStoredSettings(const std::string& printer, const std::string& port, const std::string& ipAddress,
                         const std::string& ipPort);

// The whole settings load: ini, registry and installed printers.
LoadedSettings LoadAllSettings();

}  // namespace tvdraft
