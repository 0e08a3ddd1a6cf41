/*
 * Reads one draft file into memory, works out which Windows printer a "WIN: " entry means, and
 * hands the job to one of four outputs picked by ChooseOutputKind. PrintDraftFile checks that an
 * entry and a port were chosen, then reads and parses the whole file before any output is opened,
 * so an unreadable or oversized draft fails before a printer or port is touched.
 */
#include <windows.h>

#include <stdexcept>

#include "formatter.h"
#include "outputs.h"
#include "print_sequence.h"
#include "printer_list.h"
#include "win32/error.h"
#include "win32/handle.h"
#include "win_printers.h"

namespace tvdraft {

std::string ReadDraftFile(const std::string& path) {
  winlib::unique_file f(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) winlib::ThrowLastError("Cannot open file \"" + path + "\"");
  // A device (NUL, COM1, a pipe) would block or never end: only disk files are drafts.
  BY_HANDLE_FILE_INFORMATION info;
  // The file type is checked before anything else is read from the handle, so a device such as NUL
  // or COM1 is rejected without reading from it.
  if (GetFileType(f.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(f.get(), &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    throw std::runtime_error("Cannot open file \"" + path + "\": not a file");
  LARGE_INTEGER size;
  if (!GetFileSizeEx(f.get(), &size)) winlib::ThrowLastError("Cannot read file \"" + path + "\"");
  if (size.QuadPart > kMaxDraftBytes) throw std::runtime_error("Cannot read file \"" + path + "\": too large");
  std::string data(static_cast<size_t>(size.QuadPart), '\0');
  size_t done = 0;
  while (done < data.size()) {
    DWORD n = 0;
    // ReadFile may return fewer bytes than asked for, so the loop keeps reading from the offset
    // reached so far.
    if (!ReadFile(f.get(), data.data() + done, static_cast<DWORD>(data.size() - done), &n, nullptr))
      winlib::ThrowLastError("Cannot read file \"" + path + "\"");
    // A file that shrinks after its size was taken ends the loop early; the resize below then
    // trims the buffer. For example, a size of 1000 with only 600 bytes left yields a 600-byte
    // draft.
    if (n == 0) break;
    done += n;
  }
  data.resize(done);
  return data;
}

std::string WindowsPrinterName(const JobSettings& settings) {
  for (const auto& name : InstalledPrinters())
    if (SameText(name, settings.Config.Section)) return name;
  // EntryText must hold a value here; PrintDraftFile throws before reaching this when it is empty.
  const std::string& text = *settings.EntryText;
  // Drops the first five characters, the "WIN: " prefix: "WIN: Kitchen" gives "Kitchen". A text of
  // five characters or fewer gives an empty name.
  return text.size() > 5 ? text.substr(5) : std::string();
}

void PrintDraftFile(const std::string& path, const JobSettings& settings, const JobStop& stop) {
  if (!settings.EntryText) throw std::runtime_error("Printer not specified");
  if (!settings.Port) throw std::runtime_error("Printer port not specified");
  // The draft is parsed once and shared by every output.
  const DraftBody body = DraftBody::FromDraft(ReadDraftFile(path));
  const TPrinterConfig& config = settings.Config;
  switch (ChooseOutputKind(config, *settings.Port)) {
    case OutputKind::RawSpooler:
      PrintRawSpooler(WindowsPrinterName(settings), body, config, stop);
      break;
    case OutputKind::TextDevice:
      PrintTextDevice(WindowsPrinterName(settings), body, config, stop);
      break;
    case OutputKind::TcpIp:
      PrintTcp(settings.IPAddress, settings.IPPort, body, config, stop);
      break;
    case OutputKind::Serial:
      PrintSerial(*settings.Port, body, config, stop);
      break;
  }
}

}  // namespace tvdraft
