/*
 * Asks the spooler for the names of the installed local and connected printers, and for the
 * default printer's name. Each is done by a size query followed by a call into a buffer of that
 * size.
 */
#include "win_printers.h"

#include <windows.h>
#include <winspool.h>

namespace tvdraft {

std::vector<std::string> InstalledPrinters() {
  std::vector<std::string> names;
  const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
  DWORD needed = 0, count = 0;
  EnumPrintersA(flags, nullptr, 4, nullptr, 0, &needed, &count);
  if (needed == 0) return names;
  std::vector<BYTE> buf(needed);
  if (!EnumPrintersA(flags, nullptr, 4, buf.data(), needed, &needed, &count)) return names;
  auto* info = reinterpret_cast<PRINTER_INFO_4A*>(buf.data());
  for (DWORD i = 0; i < count; ++i)
    if (info[i].pPrinterName) names.emplace_back(info[i].pPrinterName);
  return names;
}

std::string CurrentPrinter() {
  DWORD size = 0;
  GetDefaultPrinterA(nullptr, &size);
  if (size == 0) return {};
  std::string name(size, '\0');
  if (!GetDefaultPrinterA(name.data(), &size)) return {};
  // The returned size counts the terminating NUL, so the name is cut at the first NUL.
  name.resize(name.find('\0') == std::string::npos ? name.size() : name.find('\0'));
  return name;
}

}  // namespace tvdraft
