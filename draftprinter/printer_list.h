#pragma once
// The dialog's printer list and the settings in effect, built from "TvDraft.ini", the user's
// registry values and the installed Windows printers.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ini_source.h"
#include "printer_config.h"
#include "text_compare.h"

namespace tvdraft {

inline constexpr const char* kFallbackPrinter = "VFI250";
inline constexpr const char* kWinPrefix = "WIN: ";
// The port list, in display order; "TCP/IP" is the fifth.
inline constexpr const char* kPorts[] = {"COM1", "COM2", "COM3", "COM4", "TCP/IP", "WIN"};
inline constexpr const char* kTcpPort = "TCP/IP";
inline constexpr const char* kWinPort = "WIN";

struct PrinterEntry {
  std::string Text;  // display text: the [Printers] value, or "WIN: " + printer name
  TPrinterConfig Config;
};

// The four values under HKCU "SOFTWARE\Tarvell Corporation\TvDraft". A missing value is
// empty. A value that holds no text (another type, or unreadable) is absent: that setting
// comes from [Defaults] as when nothing is stored, so it never selects nothing.
struct StoredSettings {
  std::optional<std::string> Printer, Port, IPAddress, IPPort;
};

struct LoadedSettings {
  std::vector<PrinterEntry> Entries;  // sorted by display text, without regard to case
  int Selected = -1;                  // index into Entries, -1 when nothing matched
  int SelectedPort = -1;              // index into kPorts, -1 when not in the list
  std::string IPAddress;
  std::string IPPort;
};

// `stored` is present when the registry key exists. `currentPrinter` is the current Windows
// printer's name, empty when none is installed or current.
LoadedSettings LoadSettings(const IIniSource& ini, const std::optional<StoredSettings>& stored,
                            const std::vector<std::string>& installedPrinters, std::string_view currentPrinter);

}  // namespace tvdraft
