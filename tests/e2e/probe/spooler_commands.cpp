// The spooler side: printers made the way an administrator adds them, with Wine's own
// PostScript driver and a port that is a Unix file or a "|command" pipe.
#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "probe.h"

namespace tvprobe {

namespace {

// The PostScript driver needs a printer description (PPD). Wine's spooler carries a generic one
// among its resources; it is written once into the printer-driver folder.
BOOL CALLBACK FindPpd(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR lp) {
  // Resource-name callback, where lp is the std::string that collects the PPD. The first resource
  // whose bytes begin with the PPD header "*PPD-Adobe" is copied whole into it, and returning
  // FALSE stops the name enumeration; any other resource returns TRUE so the search goes on.
  HRSRC res = FindResourceA(module, name, type);
  HGLOBAL data = res ? LoadResource(module, res) : nullptr;
  const char* bytes = data ? static_cast<const char*>(LockResource(data)) : nullptr;
  DWORD size = res ? SizeofResource(module, res) : 0;
  if (bytes && size > 10 && std::strncmp(bytes, "*PPD-Adobe", 10) == 0) {
    reinterpret_cast<std::string*>(lp)->assign(bytes, size);
    return FALSE;
  }
  return TRUE;
}

// Resource-type callback that searches each type's names. It returns TRUE, which keeps the type
// enumeration going, only while the string is still empty, so the search ends at the first PPD
// found.
BOOL CALLBACK FindPpdType(HMODULE module, LPSTR type, LONG_PTR lp) {
  EnumResourceNamesA(module, type, FindPpd, lp);
  return reinterpret_cast<std::string*>(lp)->empty();
}

bool EnsureGenericPpd(std::string* path) {
  char dir[MAX_PATH] = {};
  DWORD n = 0;
  if (!GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(dir), sizeof dir, &n)) {
    std::fprintf(stderr, "tvprobe: GetPrinterDriverDirectory: error %lu\n", GetLastError());
    return false;
  }
  *path = std::string(dir) + "\\tvprobe-generic.ppd";
  // An existing file is reused as it is, so the PPD is copied out of the resources only once per
  // driver folder.
  if (GetFileAttributesA(path->c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  std::string ppd;
  for (const char* name : {"winspool.drv", "wineps.drv"}) {
    HMODULE m = LoadLibraryExA(name, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    // Checked before each module, so wineps.drv is searched only when winspool.drv held no PPD;
    // loading a module as a data file runs none of its code.
    if (m && ppd.empty()) EnumResourceTypesA(m, FindPpdType, reinterpret_cast<LONG_PTR>(&ppd));
  }
  if (ppd.empty()) {
    std::fputs("tvprobe: no generic PPD found in Wine's spooler\n", stderr);
    return false;
  }
  // Its result is not checked because the folder may already exist; CreateFileA below reports any
  // real failure.
  CreateDirectoryA(dir, nullptr);
  HANDLE f = CreateFileA(path->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  bool ok = f != INVALID_HANDLE_VALUE && WriteFile(f, ppd.data(), static_cast<DWORD>(ppd.size()), &written, nullptr) &&
            written == ppd.size();
  if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
  if (!ok) std::fprintf(stderr, "tvprobe: cannot write %s\n", path->c_str());
  return ok;
}

}  // namespace

int CmdAddPrinter(int argc, char** argv) {
  // argv[2] is the printer name and argv[3] its port.
  if (argc < 4) return Usage();
  std::string ppd;
  if (!EnsureGenericPpd(&ppd)) return 1;
  // DRIVER_INFO_3A and PRINTER_INFO_2A take non-const char pointers, hence writable local arrays
  // and a NUL-terminated copy of the PPD path instead of string literals.
  char driverName[] = "Wine PostScript Driver";
  char driverPath[] = "wineps.drv";
  char dataType[] = "RAW";
  std::vector<char> generic(ppd.begin(), ppd.end());
  generic.push_back('\0');
  DRIVER_INFO_3A di{};
  di.cVersion = 3;
  di.pName = driverName;
  di.pDriverPath = driverPath;
  di.pDataFile = generic.data();
  di.pConfigFile = driverPath;
  di.pDefaultDataType = dataType;
  // Wine installs the driver with its first printer; adding it again is harmless.
  if (!AddPrinterDriverExA(nullptr, 3, reinterpret_cast<LPBYTE>(&di), APD_COPY_NEW_FILES | APD_COPY_FROM_DIRECTORY)) {
    DWORD e = GetLastError();
    // Any other failure is only reported; AddPrinterA below fails on its own if the driver is not
    // installed.
    if (e != ERROR_PRINTER_DRIVER_ALREADY_INSTALLED)
      std::fprintf(stderr, "tvprobe: AddPrinterDriverEx: error %lu (going on)\n", e);
  }
  char processor[] = "WinPrint";
  PRINTER_INFO_2A pi{};
  pi.pPrinterName = argv[2];
  pi.pPortName = argv[3];
  pi.pDriverName = driverName;
  pi.pPrintProcessor = processor;
  pi.pDatatype = dataType;
  pi.Attributes = PRINTER_ATTRIBUTE_LOCAL;
  HANDLE h = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
  if (!h) {
    std::fprintf(stderr, "tvprobe: AddPrinter \"%s\": error %lu\n", argv[2], GetLastError());
    return 1;
  }
  // The handle is not needed further; closing it leaves the printer installed.
  ClosePrinter(h);
  return 0;
}

int CmdPrinters(int, char**) {
  DWORD needed = 0, count = 0;
  // The first call only asks for the buffer size; the second fills the buffer with PRINTER_INFO_2A
  // records followed by their strings.
  EnumPrintersA(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, nullptr, 0, &needed, &count);
  // At least one byte, so data() points at storage even when the size query reports nothing.
  std::vector<BYTE> buf(needed ? needed : 1);
  if (!EnumPrintersA(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, buf.data(), needed, &needed, &count)) {
    // A failure with nothing to list is taken as an empty printer list and exits 0.
    if (GetLastError() == ERROR_SUCCESS || count == 0) return 0;
    std::fprintf(stderr, "tvprobe: EnumPrinters: error %lu\n", GetLastError());
    return 1;
  }
  auto* p = reinterpret_cast<PRINTER_INFO_2A*>(buf.data());
  // One line per printer: the name, a tab, then the port, left empty when the record has none.
  for (DWORD i = 0; i < count; ++i) std::printf("%s\t%s\n", p[i].pPrinterName, p[i].pPortName ? p[i].pPortName : "");
  return 0;
}

int CmdSetDefault(int argc, char** argv) {
  if (argc < 3) return Usage();
  if (!SetDefaultPrinterA(argv[2])) {
    std::fprintf(stderr, "tvprobe: SetDefaultPrinter: error %lu\n", GetLastError());
    return 1;
  }
  return 0;
}

int CmdGetDefault(int, char**) {
  char buf[512] = {};
  // A default printer name longer than this buffer makes GetDefaultPrinterA fail, which exits 1.
  DWORD n = sizeof buf;
  if (!GetDefaultPrinterA(buf, &n)) {
    std::fprintf(stderr, "tvprobe: GetDefaultPrinter: error %lu\n", GetLastError());
    return 1;
  }
  std::printf("%s\n", buf);
  return 0;
}

}  // namespace tvprobe
