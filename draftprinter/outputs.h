#pragma once
// The four printer outputs and the job that drives them.
#include <cstdint>
#include <optional>
#include <string>

#include "formatter.h"
#include "job_stop.h"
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

// Prints one draft file with the given settings; throws on failure (nothing is retried), and
// JobStopped when `stop` ends it early.
void PrintDraftFile(const std::string& path, const JobSettings& settings, const JobStop& stop);

// The largest draft file a job takes. A single line of this size lays out in well under a
// second whatever it holds, so a job looks at its stop often enough to end within the grace.
inline constexpr int64_t kMaxDraftBytes = 4 << 20;

// The whole file as bytes; the path must name a regular file (not a device or folder) of at
// most kMaxDraftBytes.
std::string ReadDraftFile(const std::string& path);

// The Windows printer a "WIN: " entry prints on: its section when a printer of that name is
// installed, else the entry text without "WIN: ".
std::string WindowsPrinterName(const JobSettings& settings);

// The outputs: every pause waits on `stop`, every send goes in parts that look at it.
void PrintRawSpooler(const std::string& printer, const DraftBody& body, const TPrinterConfig& config,
                     const JobStop& stop);
void PrintTextDevice(const std::string& printer, const DraftBody& body, const TPrinterConfig& config,
                     const JobStop& stop);
void PrintTcp(const std::string& address, const std::string& portText, const DraftBody& body,
              const TPrinterConfig& config, const JobStop& stop);
void PrintSerial(const std::string& portText, const DraftBody& body, const TPrinterConfig& config, const JobStop& stop);

}  // namespace tvdraft
