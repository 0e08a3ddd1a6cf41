#include "print_sequence.h"

#include <algorithm>

#include "formatter.h"
#include "portable/scope_exit.h"

namespace tvdraft {

namespace {

constexpr int32_t kDraftInitPause = 400;  // the printer settles after its draft initialisation
constexpr int32_t kTcpExtraPause = 5;
// A piece whose codes make it longer than this goes to the printer in parts of about this size.
constexpr size_t kWritePart = 64 * 1024;

// Lays out every body line and calls `piece` with each printed piece in order. Nothing is
// kept from one line to the next, so a job holds its draft's text and one line's layout.
template <class OnPiece>
void ForEachPiece(const DraftBody& body, const TPrinterConfig& config, OnPiece onPiece) {
  const TextSink piece(std::move(onPiece));
  body.ForEachLine([&](std::string_view line) { LayOutBodyLine(std::string(line), config, piece); });
}

// The piece's bytes with its tags replaced: one write as a rule, parts of about kWritePart
// when its codes make it long. `buffer` is only reused storage.
template <class Write>
void WriteReplaced(std::string_view piece, TagReplacer& replacer, std::string& buffer, Write write) {
  buffer.clear();
  bool wrote = false;
  replacer.Replace(piece, [&](std::string_view part) {
    buffer.append(part);
    if (buffer.size() >= kWritePart) {
      write(std::string_view(buffer));
      buffer.clear();
      wrote = true;
    }
  });
  if (!buffer.empty() || !wrote) write(std::string_view(buffer));
}

void WriteChars(ITextDevice& device, std::string_view text) {
  for (char c : text) device.WriteChar(c);
}

void ResetFont(ITextDevice& device, const TPrinterConfig& config) {
  device.SetFont(config.FontName, config.FontSize);
  device.SetBold(false);
  device.SetRed(false);
}

// One piece of text-device commands, taken in parts: ESC and the byte after it form a
// command (also when a part ends between them); anything else is drawn.
class TextPieceWriter {
 public:
  TextPieceWriter(ITextDevice& device, const TPrinterConfig& config) : device_(device), config_(config) {}

  void Part(std::string_view bytes) {
    for (char c : bytes) {
      if (escape_) {
        escape_ = false;
        Command(static_cast<unsigned char>(c));
      } else if (c == '\x1b') {
        escape_ = true;
      } else {
        device_.WriteChar(c);
      }
    }
  }
  // A lone ESC at the end of the piece does nothing.
  void End() { escape_ = false; }

 private:
  void Command(unsigned char command) {
    switch (command) {
      case kCmdBoldOn:
        device_.SetBold(true);
        break;
      case kCmdBoldOff:
        device_.SetBold(false);
        break;
      case kCmdRedOn:
        device_.SetRed(true);
        break;
      case kCmdRedOff:
        device_.SetRed(false);
        break;
      case kCmdDoubleOn:
        device_.SetFont(config_.DoubleWideFontName, config_.DoubleWideFontSize);
        break;
      case kCmdDoubleOff:
        device_.SetFont(config_.FontName, config_.FontSize);
        break;
      case kCmdAlignLeft:
        WriteChars(device_, config_.AlignLeft);
        break;
      case kCmdAlignCenter:
        WriteChars(device_, config_.AlignCenter);
        break;
      case kCmdAlignRight:
        WriteChars(device_, config_.AlignRight);
        break;
      case kCmdFormFeed:
        WriteChars(device_, config_.FormFeed);
        WriteChars(device_, config_.DraftInit);
        break;
      default:
        break;  // unknown command: both bytes are dropped
    }
  }

  ITextDevice& device_;
  const TPrinterConfig& config_;
  bool escape_ = false;
};

void PrintTextCopy(const DraftBody& body, const TPrinterConfig& config, TagReplacer& replacer, ITextDevice& device) {
  WriteChars(device, config.Init);
  WriteChars(device, config.DraftInit);
  ResetFont(device, config);
  for (int32_t i = 0; i < config.Top; ++i) device.LineEnd();
  TextPieceWriter writer(device, config);
  ForEachPiece(body, config, [&](std::string_view piece) {
    replacer.Replace(piece, [&](std::string_view part) { writer.Part(part); });
    writer.End();
    device.LineEnd();
    WriteChars(device, config.AlignLeft);
    ResetFont(device, config);  // every line starts in the regular font
  });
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

void SendStream(const DraftBody& body, const TPrinterConfig& config, bool tcp, IStreamSink& sink) {
  // A negative delay would be a negative sleep; it counts as none. The sum is kept in range.
  const int32_t delay = std::max<int32_t>(config.LineFeedDelay, 0);
  const int32_t bodyDelay =
      tcp ? static_cast<int32_t>(std::min<int64_t>(int64_t{delay} + kTcpExtraPause, INT32_MAX)) : delay;
  TagReplacer replacer(config, CodeSet::Printer);
  std::string buffer;
  sink.Write(config.Init);
  for (int32_t copy = 0; copy < config.Copies; ++copy) {
    sink.Write(config.DraftInit);
    sink.Pause(kDraftInitPause);
    for (int32_t i = 0; i < config.Top; ++i) {
      sink.Write(config.LineFeed);
      sink.Pause(delay);
    }
    ForEachPiece(body, config, [&](std::string_view piece) {
      WriteReplaced(piece, replacer, buffer, [&](std::string_view bytes) { sink.Write(bytes); });
      sink.Write(config.LineFeed);
      sink.Pause(bodyDelay);
    });
    for (int32_t i = 0; i < config.Bottom; ++i) {
      sink.Write(config.LineFeed);
      sink.Pause(delay);
      sink.Write(config.AlignLeft);
    }
    sink.Write(config.FormFeed);
  }
  sink.Pause(delay);
}

void SendSpool(const DraftBody& body, const TPrinterConfig& config, ISpoolSink& sink) {
  TagReplacer replacer(config, CodeSet::Printer);
  std::string buffer;
  sink.Write(config.Init);
  for (int32_t copy = 0; copy < config.Copies; ++copy) {
    sink.StartPage();
    sink.Write(config.DraftInit);
    for (int32_t i = 0; i < config.Top; ++i) sink.Write(config.LineFeed);
    ForEachPiece(body, config, [&](std::string_view piece) {
      WriteReplaced(piece, replacer, buffer, [&](std::string_view bytes) { sink.Write(bytes); });
      sink.Write(config.LineFeed);
      sink.Write(config.AlignLeft);
    });
    for (int32_t i = 0; i < config.Bottom; ++i) sink.Write(config.LineFeed);
    sink.Write(config.FormFeed);
    sink.EndPage();
  }
}

void SendTextDevice(const DraftBody& body, const TPrinterConfig& config, ITextDevice& device) {
  TagReplacer replacer(config, CodeSet::TextDevice);
  for (int32_t copy = 0; copy < config.Copies; ++copy) {
    device.BeginDocument();
    const winlib::ScopeExit end([&device] { device.EndDocument(); });  // on every way out
    PrintTextCopy(body, config, replacer, device);
  }
}

}  // namespace tvdraft
