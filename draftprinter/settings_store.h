#pragma once
// Where the settings live on Windows: "TvDraft.ini" beside the program and the user's key.
#include <optional>
#include <string>

#include "ini_source.h"
#include "printer_list.h"

namespace tvdraft {

inline constexpr const char* kSettingsKey = "\\SOFTWARE\\Tarvell Corporation\\TvDraft";
inline constexpr const char* kCompanyKey = "\\SOFTWARE\\Tarvell Corporation";
inline constexpr const char* kApplyErrorText =
    "WRITE ERROR: You do not have permission to save these new settings. These settings will only be in effect "
    "while this instance of the program is running.";

// The folder of the program file, without a trailing backslash.
std::string AppDir();

// "TvDraft.ini" read whole once, as the profile functions would read it (a missing or
// unreadable file reads as an empty one). The profile functions look every key up anew in
// the file, which made a file of a thousand printer models take seconds.
IniText ReadIniFile(const std::string& path);

// The user's stored values; empty when the key does not exist. A value that is not a string
// is absent, never an error (see StoredSettings).
std::optional<StoredSettings> ReadStoredSettings();

// Writes "Printer" and "Port", and the IP values only for the TCP/IP port. Throws on failure.
void WriteStoredSettings(const std::string& printer, const std::string& port, const std::string& ipAddress,
                         const std::string& ipPort);

// The whole settings load: ini, registry and installed printers.
LoadedSettings LoadAllSettings();

}  // namespace tvdraft
