#include "print_sequence.h"

#include <algorithm>

#include "formatter.h"

namespace tvdraft {

namespace {

constexpr int32_t kDraftInitPause = 400;  // the printer settles after its draft initialisation
constexpr int32_t kTcpExtraPause = 5;

// Every body line laid out and its tags replaced, in print order. The same for every copy.
std::vector<std::string> Pieces(const std::vector<std::string>& body, const TPrinterConfig& config, CodeSet set) {
  std::vector<std::string> pieces;
  for (const std::string& line : body) {
    for (std::string& piece : LayOutBodyLine(line, config)) {
      ReplaceTags(piece, config, set);
      pieces.push_back(std::move(piece));
    }
  }
  return pieces;
}

void WriteChars(ITextDevice& device, std::string_view text) {
  for (char c : text) device.WriteChar(c);
}

void ResetFont(ITextDevice& device, const TPrinterConfig& config) {
  device.SetFont(config.FontName, config.FontSize);
  device.SetBold(false);
  device.SetRed(false);
}

// One piece of text-device commands: ESC and the byte after it form a command; anything
// else is drawn.
void WriteTextPiece(ITextDevice& device, const TPrinterConfig& config, std::string_view piece) {
  for (size_t i = 0; i < piece.size(); ++i) {
    if (piece[i] != '\x1b') {
      device.WriteChar(piece[i]);
      continue;
    }
    if (++i == piece.size()) break;  // a lone ESC at the end does nothing
    switch (static_cast<unsigned char>(piece[i])) {
      case kCmdBoldOn: device.SetBold(true); break;
      case kCmdBoldOff: device.SetBold(false); break;
      case kCmdRedOn: device.SetRed(true); break;
      case kCmdRedOff: device.SetRed(false); break;
      case kCmdDoubleOn: device.SetFont(config.DoubleWideFontName, config.DoubleWideFontSize); break;
      case kCmdDoubleOff: device.SetFont(config.FontName, config.FontSize); break;
      case kCmdAlignLeft: WriteChars(device, config.AlignLeft); break;
      case kCmdAlignCenter: WriteChars(device, config.AlignCenter); break;
      case kCmdAlignRight: WriteChars(device, config.AlignRight); break;
      case kCmdFormFeed:
        WriteChars(device, config.FormFeed);
        WriteChars(device, config.DraftInit);
        break;
      default: break;  // unknown command: both bytes are dropped
    }
  }
}

void PrintTextCopy(const std::vector<std::string>& pieces, const TPrinterConfig& config, ITextDevice& device) {
  WriteChars(device, config.Init);
  WriteChars(device, config.DraftInit);
  ResetFont(device, config);
  for (int32_t i = 0; i < config.Top; ++i) device.LineEnd();
  for (const std::string& piece : pieces) {
    WriteTextPiece(device, config, piece);
    device.LineEnd();
    WriteChars(device, config.AlignLeft);
    ResetFont(device, config);  // every line starts in the regular font
  }
  for (int32_t i = 0; i < config.Bottom; ++i) device.LineEnd();
  if (!config.FormFeed.empty()) {
    WriteChars(device, config.FormFeed);
    device.LineEnd();
  }
}

}  // namespace

OutputKind ChooseOutputKind(const TPrinterConfig& config, std::string_view port) {
  if (config.IsWindowsPrinter) return config.RawPassthrough ? OutputKind::RawSpooler : OutputKind::TextDevice;
  return port == "TCP/IP" ? OutputKind::TcpIp : OutputKind::Serial;
}

void SendStream(const std::vector<std::string>& body, const TPrinterConfig& config, bool tcp, IStreamSink& sink) {
  // A negative delay would be a negative sleep; it counts as none. The sum is kept in range.
  const int32_t delay = std::max<int32_t>(config.LineFeedDelay, 0);
  const int32_t bodyDelay = tcp ? static_cast<int32_t>(std::min<int64_t>(int64_t{delay} + kTcpExtraPause, INT32_MAX))
                                : delay;
  sink.Write(config.Init);
  if (config.Copies > 0) {
    const std::vector<std::string> pieces = Pieces(body, config, CodeSet::Printer);
    for (int32_t copy = 0; copy < config.Copies; ++copy) {
      sink.Write(config.DraftInit);
      sink.Pause(kDraftInitPause);
      for (int32_t i = 0; i < config.Top; ++i) {
        sink.Write(config.LineFeed);
        sink.Pause(delay);
      }
      for (const std::string& piece : pieces) {
        sink.Write(piece);
        sink.Write(config.LineFeed);
        sink.Pause(bodyDelay);
      }
      for (int32_t i = 0; i < config.Bottom; ++i) {
        sink.Write(config.LineFeed);
        sink.Pause(delay);
        sink.Write(config.AlignLeft);
      }
      sink.Write(config.FormFeed);
    }
  }
  sink.Pause(delay);
}

void SendSpool(const std::vector<std::string>& body, const TPrinterConfig& config, ISpoolSink& sink) {
  sink.Write(config.Init);
  if (config.Copies <= 0) return;
  const std::vector<std::string> pieces = Pieces(body, config, CodeSet::Printer);
  for (int32_t copy = 0; copy < config.Copies; ++copy) {
    sink.StartPage();
    sink.Write(config.DraftInit);
    for (int32_t i = 0; i < config.Top; ++i) sink.Write(config.LineFeed);
    for (const std::string& piece : pieces) {
      sink.Write(piece);
      sink.Write(config.LineFeed);
      sink.Write(config.AlignLeft);
    }
    for (int32_t i = 0; i < config.Bottom; ++i) sink.Write(config.LineFeed);
    sink.Write(config.FormFeed);
    sink.EndPage();
  }
}

void SendTextDevice(const std::vector<std::string>& body, const TPrinterConfig& config, ITextDevice& device) {
  if (config.Copies <= 0) return;
  const std::vector<std::string> pieces = Pieces(body, config, CodeSet::TextDevice);
  for (int32_t copy = 0; copy < config.Copies; ++copy) {
    device.BeginDocument();
    try {
      PrintTextCopy(pieces, config, device);
    } catch (...) {
      // The document is closed on every path; the first error is the one reported.
      try {
        device.EndDocument();
      } catch (...) {
      }
      throw;
    }
    device.EndDocument();
  }
}

}  // namespace tvdraft
