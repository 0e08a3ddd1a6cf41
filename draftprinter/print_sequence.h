#pragma once
// What each output sends for one draft, independent of the device it goes to: the Win32
// outputs implement the sinks, tests record them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formatter.h"
#include "printer_config.h"

namespace tvdraft {

enum class OutputKind { RawSpooler, TextDevice, TcpIp, Serial };

// Raw spooler for a Windows printer with raw pass-through, text device for other Windows
// printers, TCP/IP for the port "TCP/IP", else a serial port.
OutputKind ChooseOutputKind(const TPrinterConfig& config, std::string_view port);

// Serial and TCP/IP: a byte stream with pauses.
class IStreamSink {
 public:
  virtual ~IStreamSink() = default;
  virtual void Write(std::string_view bytes) = 0;  // throws on a failed or short write
  virtual void Pause(int32_t ms) = 0;              // negative counts as 0
};

// From Init to the final pause, for every copy. TCP/IP pauses 5 ms more after each body line.
// A piece goes in one write, or in parts when its codes make it long.
void SendStream(const DraftBody& body, const TPrinterConfig& config, bool tcp, IStreamSink& sink);

// Raw spooler document: pages and bytes.
class ISpoolSink {
 public:
  virtual ~ISpoolSink() = default;
  virtual void Write(std::string_view bytes) = 0;
  virtual void StartPage() = 0;
  virtual void EndPage() = 0;
};

// Init once, then for every copy a page from DraftInit to FormFeed.
void SendSpool(const DraftBody& body, const TPrinterConfig& config, ISpoolSink& sink);

// The Windows printer's text device, one document per copy.
class ITextDevice {
 public:
  virtual ~ITextDevice() = default;
  virtual void BeginDocument() = 0;
  virtual void EndDocument() noexcept = 0;  // cannot fail: it also runs while an error unwinds
  virtual void WriteChar(char c) = 0;       // drawn at once in the current font; 12 is a new page
  virtual void LineEnd() = 0;
  virtual void SetBold(bool bold) = 0;
  virtual void SetRed(bool red) = 0;
  virtual void SetFont(const std::string& name, int32_t size) = 0;  // style and colour stay
};

// Every copy as its own document; the document is ended also when a step throws.
void SendTextDevice(const DraftBody& body, const TPrinterConfig& config, ITextDevice& device);

}  // namespace tvdraft
