// Windows printers with raw pass-through: the printer codes go to the spooler untouched.
#include <windows.h>
#include <winspool.h>

#include <stdexcept>

#include "outputs.h"
#include "portable/scope_exit.h"
#include "print_sequence.h"
#include "win32/handle.h"

namespace tvdraft {

namespace {
// ClosePrinter belongs to the spooler, outside the common owners.
using unique_printer = winlib::UniqueHandle<HANDLE, ::ClosePrinter>;

unique_printer OpenNamedPrinter(const std::string& name) {
  HANDLE h = nullptr;
  if (!OpenPrinterA(const_cast<char*>(name.c_str()), &h, nullptr))
    throw std::runtime_error("Error opening printer " + name + " (" + std::to_string(GetLastError()) + ")");
  return unique_printer(h);
}

constexpr size_t kWritePart = 64 * 1024;

// Writes go in parts, and every step looks at the job's stop first.
class SpoolSink final : public ISpoolSink {
 public:
  SpoolSink(HANDLE printer, const JobStop& stop) : printer_(printer), stop_(stop) {}
  void Write(std::string_view bytes) override {
    do {
      stop_.Check();
      const std::string_view part = bytes.substr(0, kWritePart);
      DWORD written = 0;
      WritePrinter(printer_, const_cast<char*>(part.data()), static_cast<DWORD>(part.size()), &written);
      bytes.remove_prefix(part.size());
    } while (!bytes.empty());
  }
  void StartPage() override {
    stop_.Check();
    StartPagePrinter(printer_);
  }
  void EndPage() override { EndPagePrinter(printer_); }

 private:
  HANDLE printer_;
  const JobStop& stop_;
};
}  // namespace

void PrintRawSpooler(const std::string& printer, const DraftBody& body, const TPrinterConfig& config,
                     const JobStop& stop) {
  const unique_printer handle = OpenNamedPrinter(printer);
  DOC_INFO_1A doc = {};
  doc.pDocName = const_cast<char*>("Sales draft");
  doc.pOutputFile = nullptr;
  doc.pDatatype = const_cast<char*>("RAW");
  StartDocPrinterA(handle.get(), 1, reinterpret_cast<BYTE*>(&doc));
  SpoolSink sink(handle.get(), stop);
  const winlib::ScopeExit endDocument([&handle] { EndDocPrinter(handle.get()); });  // on every way out
  SendSpool(body, config, sink);
}

}  // namespace tvdraft
