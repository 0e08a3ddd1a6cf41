#pragma once
// The four printer outputs and the job that drives them.
#include <optional>
#include <string>

#include "formatter.h"
#include "printer_config.h"

namespace tvdraft {

// What a job takes from the dialog when it starts; the dialog may change afterwards.
struct JobSettings {
  std::optional<std::string> EntryText;  // the selected printer entry's text
  TPrinterConfig Config;                 // its definition, copied
  std::optional<std::string> Port;       // the selected port
  std::string IPAddress;
  std::string IPPort;
};

// Prints one draft file with the given settings; throws on failure (nothing is retried).
void PrintDraftFile(const std::string& path, const JobSettings& settings);

// The whole file as bytes; the path must name a regular file (not a device or folder).
std::string ReadDraftFile(const std::string& path);

// The Windows printer a "WIN: " entry prints on: its section when a printer of that name is
// installed, else the entry text without "WIN: ".
std::string WindowsPrinterName(const JobSettings& settings);

void PrintRawSpooler(const std::string& printer, const DraftBody& body, const TPrinterConfig& config);
void PrintTextDevice(const std::string& printer, const DraftBody& body, const TPrinterConfig& config);
void PrintTcp(const std::string& address, const std::string& portText, const DraftBody& body,
              const TPrinterConfig& config);
void PrintSerial(const std::string& portText, const DraftBody& body, const TPrinterConfig& config);

}  // namespace tvdraft
