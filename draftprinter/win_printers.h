#pragma once
// The Windows printers installed for this user.
#include <string>
#include <vector>

namespace tvdraft {

// In the order Windows lists them.
std::vector<std::string> InstalledPrinters();
// The current (default) printer's name, empty when there is none.
std::string CurrentPrinter();

}  // namespace tvdraft
