// Serial receipt printers on COM1 to COM4.
#include <windows.h>

#include <stdexcept>

#include "int_parse.h"
#include "outputs.h"
#include "print_sequence.h"
#include "win32/error.h"
#include "win32/handle.h"

namespace tvdraft {

namespace {
// A printer that stops taking data (paper out, flow control held) fails the job instead of
// hanging the print thread.
constexpr DWORD kWriteTimeoutConstantMs = 5000;
constexpr DWORD kWriteTimeoutPerByteMs = 10;

class SerialSink final : public IStreamSink {
 public:
  SerialSink(int number, const TPrinterConfig& config) {
    const std::string name = "\\\\.\\COM" + std::to_string(number);
    port_.reset(CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!port_) winlib::ThrowLastError("Cannot open COM" + std::to_string(number));

    DCB dcb = {};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(port_.get(), &dcb)) winlib::ThrowLastError("Cannot read the settings of COM" + std::to_string(number));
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

    COMMTIMEOUTS t = {};
    t.ReadIntervalTimeout = MAXDWORD;
    t.WriteTotalTimeoutConstant = kWriteTimeoutConstantMs;
    t.WriteTotalTimeoutMultiplier = kWriteTimeoutPerByteMs;
    SetCommTimeouts(port_.get(), &t);
  }

  void Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      DWORD n = 0;
      if (!WriteFile(port_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr))
        winlib::ThrowLastError("Serial write failed");
      if (n == 0) throw std::runtime_error("Serial write timed out");
      bytes.remove_prefix(n);
    }
  }

  void Pause(int32_t ms) override {
    if (ms > 0) Sleep(static_cast<DWORD>(ms));
  }

 private:
  winlib::unique_file port_;
};
}  // namespace

void PrintSerial(const std::string& portText, const DraftBody& body, const TPrinterConfig& config) {
  // "COM1" gives 1; "WIN" (a model entry on the Windows port) gives no number.
  const std::string digits = portText.size() > 3 ? portText.substr(3) : std::string();
  auto number = ParseInt(digits);
  if (!number) throw std::runtime_error("'" + digits + "' is not a valid integer value");
  if (*number < 1 || *number > 255) throw std::runtime_error("Invalid port " + portText);
  SerialSink sink(*number, config);
  SendStream(body, config, /*tcp=*/false, sink);
}

}  // namespace tvdraft
