#include "printer_list.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>

namespace tvdraft {

LoadedSettings LoadSettings(const IIniSource& ini, const std::optional<StoredSettings>& stored,
                            const std::vector<std::string>& installedPrinters, std::string_view currentPrinter) {
  std::string printer = kFallbackPrinter;
  // The current Windows printer is listed as "WIN: " + its name; defaulting to the bare name
  // would match no entry.
  if (!installedPrinters.empty() && !currentPrinter.empty()) printer = kWinPrefix + std::string(currentPrinter);
  printer = ini.ReadString("Defaults", "Printer", printer);
  std::string port = ini.ReadString("Defaults", "Port", "COM1");
  std::string ipAddress = ini.ReadString("Defaults", "IP Address", "10.0.0.1");
  std::string ipPort = ini.ReadString("Defaults", "IP Port", "$3001");
  if (stored) {
    // Once the user has applied settings, all four come from there, missing ones empty.
    printer = stored->Printer.value_or(printer);
    port = stored->Port.value_or(port);
    ipAddress = stored->IPAddress.value_or(ipAddress);
    ipPort = stored->IPPort.value_or(ipPort);
  }

  LoadedSettings out;
  for (const std::string& key : ini.ReadKeys("Printers")) {
    std::string display = ini.ReadString("Printers", key, key);
    // A default naming the model's section selects the entry by what the list shows.
    if (SameText(printer, key)) printer = display;
    out.Entries.push_back(PrinterEntry{std::move(display), ReadPrinterConfig(ini, key)});
  }

  // Upper-cased Windows printer name -> the first [WinPrinters] key that names it.
  std::unordered_map<std::string, std::string> winSections;
  for (const std::string& key : ini.ReadKeys("WinPrinters")) {
    winSections.emplace(winlib::AsciiUpperCase(ini.ReadString("WinPrinters", key, key)), key);
  }
  for (const std::string& name : installedPrinters) {
    auto match = winSections.find(winlib::AsciiUpperCase(name));
    const std::string section = match != winSections.end() ? match->second : "WinDefault";
    out.Entries.push_back(PrinterEntry{kWinPrefix + name, ReadWinPrinterConfig(ini, section)});
  }

  std::stable_sort(out.Entries.begin(), out.Entries.end(),
                   [](const PrinterEntry& a, const PrinterEntry& b) { return LessText(a.Text, b.Text); });

  for (size_t i = 0; i < out.Entries.size(); ++i) {
    if (SameText(out.Entries[i].Text, printer)) out.Selected = static_cast<int>(i);  // the last match stays
  }
  for (size_t i = 0; i < std::size(kPorts); ++i) {
    if (SameText(kPorts[i], port)) {
      out.SelectedPort = static_cast<int>(i);
      break;
    }
  }
  out.IPAddress = std::move(ipAddress);
  out.IPPort = std::move(ipPort);
  return out;
}

}  // namespace tvdraft
