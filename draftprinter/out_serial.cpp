// Serial receipt printers on COM1 to COM4.
#include <windows.h>

#include <algorithm>
#include <stdexcept>

#include "int_parse.h"
#include "outputs.h"
#include "print_sequence.h"
#include "win32/error.h"
#include "win32/handle.h"

namespace tvdraft {

namespace {
// A printer that takes no byte for this long (paper out, flow control held) fails the job
// instead of hanging the print thread.
constexpr ULONGLONG kStallMs = 5000;

class SerialSink final : public IStreamSink {
 public:
  SerialSink(int number, const TPrinterConfig& config, const JobStop& stop) : stop_(stop) {
    const std::string name = "\\\\.\\COM" + std::to_string(number);
    port_.reset(CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!port_) winlib::ThrowLastError("Cannot open COM" + std::to_string(number));

    DCB dcb = {};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(port_.get(), &dcb))
      winlib::ThrowLastError("Cannot read the settings of COM" + std::to_string(number));
    dcb.BaudRate = static_cast<DWORD>(config.Baud);
    dcb.ByteSize = static_cast<BYTE>(config.DataBits);
    dcb.Parity = config.DataBits == 8 ? NOPARITY : EVENPARITY;
    dcb.fParity = dcb.Parity != NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fDsrSensitivity = FALSE;
    if (config.RtsCts) {
      dcb.fOutxCtsFlow = TRUE;
      dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
    } else {
      dcb.fOutxCtsFlow = FALSE;
      dcb.fRtsControl = RTS_CONTROL_ENABLE;
    }
    // Xon/Xoff on the transmit side only: the printer may hold us, we never hold it.
    dcb.fOutX = config.XonXoff ? TRUE : FALSE;
    dcb.fInX = FALSE;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    dcb.XonLim = 409;
    dcb.XoffLim = 409;
    if (!SetCommState(port_.get(), &dcb)) winlib::ThrowLastError("Cannot set up COM" + std::to_string(number));

    // Writes of about one slice of transmission each, none blocking longer than a slice, so
    // the job looks at its stop between them.
    part_ = std::max<size_t>(16, static_cast<size_t>(std::max(config.Baud, 0)) / 10 * JobStop::kSliceMs / 1000);
    COMMTIMEOUTS t = {};
    t.ReadIntervalTimeout = MAXDWORD;
    t.WriteTotalTimeoutConstant = JobStop::kSliceMs;
    SetCommTimeouts(port_.get(), &t);
  }

  void Write(std::string_view bytes) override {
    ULONGLONG progress = GetTickCount64();
    while (!bytes.empty()) {
      stop_.Check();
      DWORD n = 0;
      const DWORD size = static_cast<DWORD>(std::min(bytes.size(), part_));
      if (!WriteFile(port_.get(), bytes.data(), size, &n, nullptr)) winlib::ThrowLastError("Serial write failed");
      if (n > 0) {
        bytes.remove_prefix(n);
        progress = GetTickCount64();
      } else if (GetTickCount64() - progress >= kStallMs) {
        throw std::runtime_error("Serial write timed out");
      }
    }
  }

  void Pause(int32_t ms) override { stop_.Pause(ms); }

 private:
  winlib::unique_file port_;
  const JobStop& stop_;
  size_t part_ = 16;
};
}  // namespace

void PrintSerial(const std::string& portText, const DraftBody& body, const TPrinterConfig& config,
                 const JobStop& stop) {
  // "COM1" gives 1; "WIN" (a model entry on the Windows port) gives no number.
  const std::string digits = portText.size() > 3 ? portText.substr(3) : std::string();
  auto number = ParseInt(digits);
  if (!number) throw std::runtime_error("'" + digits + "' is not a valid integer value");
  if (*number < 1 || *number > 255) throw std::runtime_error("Invalid port " + portText);
  SerialSink sink(*number, config, stop);
  SendStream(body, config, /*tcp=*/false, sink);
}

}  // namespace tvdraft
