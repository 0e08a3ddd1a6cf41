// What each output sends for a draft, recorded call by call.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "formatter.h"
#include "print_sequence.h"

namespace tvdraft {
namespace {

using Log = std::vector<std::string>;

// Writes as their bytes (empty writes send nothing and are not logged), pauses as "pause N".
struct StreamRecorder : IStreamSink {
  // Every non-empty write and every pause, in call order; the tests compare it whole against an
  // expected Log.
  Log log;
  // Only the written bytes run together, without pauses, so a byte-for-byte test can ignore
  // timing.
  std::string bytes;
  void Write(std::string_view b) override {
    // Skipping empty writes keeps an expected log free of entries for codes that are cleared, such
    // as AlignLeft in WrappedLinePrintsEveryPiece.
    if (b.empty()) return;
    log.emplace_back(b);
    bytes += b;
  }
  // Each pause keeps its exact milliseconds, so tests can check derived delays such as
  // LineFeedDelay plus 5 on TCP.
  void Pause(int32_t ms) override { log.push_back("pause " + std::to_string(ms)); }
};

// Records a spooled job: page bounds as "start page" and "end page", and each non-empty write as
// its bytes. A spool sink has no Pause, so spool expectations carry no pauses.
struct SpoolRecorder : ISpoolSink {
  Log log;
  void Write(std::string_view b) override {
    if (!b.empty()) log.emplace_back(b);
  }
  void StartPage() override { log.push_back("start page"); }
  void EndPage() override { log.push_back("end page"); }
};

// Consecutive characters are logged as one "text ..." entry.
struct TextRecorder : ITextDevice {
  Log log;
  // When non-zero, WriteChar throws on this character, standing for a device that fails
  // mid-document; 0 turns it off.
  char failOn = 0;
  void Add(std::string e) { log.push_back(std::move(e)); }
  void BeginDocument() override { Add("begin"); }
  // EndDocument is noexcept, and DocumentEndsWhenTheDeviceFails expects its "end" to be logged
  // even after WriteChar has thrown.
  void EndDocument() noexcept override { Add("end"); }
  void WriteChar(char c) override {
    if (failOn != 0 && c == failOn) throw std::runtime_error("device error");
    // rfind at position 0 tests whether the last entry starts with "text ". A character after any
    // other call opens a new entry, and later ones append to it: 'a', SetBold(true), 'b' logs
    // "text a", "bold", "text b".
    if (log.empty() || log.back().rfind("text ", 0) != 0) Add("text ");
    log.back().push_back(c);
  }
  void LineEnd() override { Add("line end"); }
  void SetBold(bool on) override { Add(on ? "bold" : "regular"); }
  void SetRed(bool on) override { Add(on ? "red" : "black"); }
  void SetFont(const std::string& name, int32_t size) override { Add("font " + name + " " + std::to_string(size)); }
};

// Codes that read well in a log.
TPrinterConfig Codes() {
  // Each code is a distinct bracketed token, so a log shows which setting made each write. Top 1
  // and Bottom 2 give one top-margin line and two bottom-margin lines, and LineFeedDelay 20 gives
  // the "pause 20" entries.
  TPrinterConfig c;
  c.Init = "<I>";
  c.DraftInit = "<D>";
  c.LineFeed = "<LF>";
  c.FormFeed = "<FF>";
  c.AlignLeft = "<AL>";
  c.BoldOn = "<B>";
  c.BoldOff = "<b>";
  c.Top = 1;
  c.Bottom = 2;
  c.LineFeedDelay = 20;
  return c;
}

// A literal's bytes, NULs included.
template <size_t N>
std::string Bytes(const char (&literal)[N]) {
  // N counts the literal's closing NUL, so N - 1 drops only that one and keeps embedded NULs, such
  // as the one after ESC E in the byte test. A string built from a plain char pointer would stop
  // at the first NUL.
  return std::string(literal, N - 1);
}

// Appends the parts in order, so an expected log can be built from shared pieces such as
// kSerialCopy.
Log Concat(std::initializer_list<Log> parts) {
  Log out;
  for (const Log& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A Windows entry goes to the raw spooler when RawPassthrough is set and to the text device
// otherwise, whatever its port. A non-Windows entry with RawPassthrough and port "TCP/IP" goes
// over TCP/IP. Without RawPassthrough it is Serial even for a "tcp/ip" or "WIN" port.
TEST(OutputKind, ChosenFromTheEntryAndThePort) {
  struct Case {
    bool windows, raw;
    const char* port;
    OutputKind kind;
  } cases[] = {
      {true, true, "COM1", OutputKind::RawSpooler}, {true, false, "TCP/IP", OutputKind::TextDevice},
      {false, true, "TCP/IP", OutputKind::TcpIp},   {false, false, "tcp/ip", OutputKind::Serial},
      {false, false, "COM2", OutputKind::Serial},   {false, false, "WIN", OutputKind::Serial},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port);
    TPrinterConfig config;
    config.IsWindowsPrinter = c.windows;
    config.RawPassthrough = c.raw;
    EXPECT_EQ(ChooseOutputKind(config, c.port), c.kind);
  }
}

// One copy over a serial link with Codes(). Every LineFeed is followed by a LineFeedDelay pause,
// and the draft init is followed by a pause of 400. A [FORMFEED] line writes FormFeed and then
// DraftInit again. The copy ends with a bare FormFeed, and the pause after the last copy is added
// separately.
const Log kSerialCopy = {
    "<D>",         "pause 400",                                          // draft init
    "<LF>",        "pause 20",                                           // top margin
    "<B>Hello<b>", "<LF>",      "pause 20",                              // body line, one write per piece
    "<FF><D>",     "<LF>",      "pause 20",                              // [FORMFEED] line
    "<LF>",        "pause 20",  "<AL>",     "<LF>", "pause 20", "<AL>",  // bottom margin
    "<FF>",
};

TEST(SendStream, SerialCopies) {
  // Copies of 0 or below send only Init and the closing pause. Each positive copy repeats
  // kSerialCopy between them, so copies 2 gives Init, two copies, then "pause 20".
  const std::vector<std::string> body{"[BON]Hello[BOFF]", "[FORMFEED]"};
  struct Case {
    int32_t copies;
    Log expected;
  } cases[] = {
      {0, {"<I>", "pause 20"}},
      {-1, {"<I>", "pause 20"}},
      {1, Concat({{"<I>"}, kSerialCopy, {"pause 20"}})},
      {2, Concat({{"<I>"}, kSerialCopy, kSerialCopy, {"pause 20"}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.copies);
    TPrinterConfig config = Codes();
    config.Copies = c.copies;
    StreamRecorder sink;
    SendStream(body, config, false, sink);
    EXPECT_EQ(sink.log, c.expected);
  }
}

// With tcp set, only a body line's LineFeed waits LineFeedDelay + 5 (100 becomes 105). The top
// margin, the bottom margin and the pause after FormFeed keep 100.
TEST(SendStream, TcpPausesFiveMoreAfterBodyLinesOnly) {
  TPrinterConfig config = Codes();
  config.Bottom = 1;
  config.LineFeedDelay = 100;
  StreamRecorder sink;
  SendStream({"a", "b"}, config, true, sink);
  EXPECT_EQ(sink.log, (Log{"<I>", "<D>", "pause 400", "<LF>", "pause 100", "a", "<LF>", "pause 105", "b", "<LF>",
                           "pause 105", "<LF>", "pause 100", "<AL>", "<FF>", "pause 100"}));
}

TEST(SendStream, NegativeDelayCountsAsNone) {
  TPrinterConfig config = Codes();
  config.Top = 0;
  config.Bottom = 0;
  // A negative delay is taken as 0 before the TCP extra is added. So a body line pauses 0 on
  // serial and 5 on TCP, and the closing pause is 0 either way.
  config.LineFeedDelay = -50;
  for (bool tcp : {false, true}) {
    SCOPED_TRACE(tcp);
    StreamRecorder sink;
    SendStream({"a"}, config, tcp, sink);
    const std::string body = tcp ? "pause 5" : "pause 0";
    EXPECT_EQ(sink.log, (Log{"<I>", "<D>", "pause 400", "a", "<LF>", body, "<FF>", "pause 0"}));
  }
  // The largest delay does not overflow with the extra 5.
  config.LineFeedDelay = 2147483647;
  StreamRecorder sink;
  SendStream({"a"}, config, true, sink);
  // Index 5 is the body line's pause: Init, DraftInit, the pause of 400, "a", LineFeed, then this
  // one, which stays at INT32_MAX instead of wrapping.
  EXPECT_EQ(sink.log[5], "pause 2147483647");
}

// At Width 10 the text wraps at a space: "aaaa bbbb" takes 9 columns, and adding " cccc" would
// make 14. So each piece gets its own write, LineFeed and pause.
TEST(SendStream, WrappedLinePrintsEveryPiece) {
  TPrinterConfig config = Codes();
  // Cleared, so no AlignLeft code shows in the log; as an empty write it is not logged.
  config.AlignLeft.clear();
  config.Width = 10;
  config.Top = 0;
  config.Bottom = 0;
  config.LineFeedDelay = 0;
  StreamRecorder sink;
  SendStream({"aaaa bbbb cccc"}, config, false, sink);
  EXPECT_EQ(sink.log, (Log{"<I>", "<D>", "pause 400", "aaaa bbbb", "<LF>", "pause 0", "cccc", "<LF>", "pause 0", "<FF>",
                           "pause 0"}));
}

TEST(SendStream, DraftFileOnASerialPrinterByteForByte) {
  // Codes use caret notation. The expected bytes show ^[ as byte 0x1b, ^A as 0x01, ^@ as a NUL,
  // and ^M^J as CR LF.
  const IniText ini("[VFI250]\nInit=^[@\nDraftInit=^[!^A\nBoldOn=^[E^A\nBoldOff=^[E^@\n"
                    "LineFeed=^M^J\nFormFeed=^L\nWidth=20\nBottom=1\n");
  // Only lines between <body> and </body> are printed; header and footer are dropped. The trailing
  // blanks after 9.99 do not print. Bold codes take no columns, so "Total" (5) and "9.99" (4)
  // leave 11 columns of dot fill.
  const std::string draft = "header\r\n<body>\r\n[C]SHOP\r\n[BON]Total[BOFF][~,.]9.99   \r\n</body>\r\nfooter\r\n";
  StreamRecorder sink;
  // Top is not set in this ini, and the expected bytes have no top-margin line after DraftInit.
  SendStream(DraftBody::FromDraft(draft), ReadPrinterConfig(ini, "VFI250"), false, sink);
  EXPECT_EQ(sink.bytes, Bytes("\x1b@"             // Init
                              "\x1b!\x01"         // DraftInit
                              "        SHOP\r\n"  // (20 - 4) div 2 blanks
                              "\x1b"
                              "E\x01Total\x1b"
                              "E\0...........9.99\r\n"  // 11 dots to 20 columns
                              "\r\n"                    // Bottom 1
                              "\f"));
}

// 50,000 [BON] tags expand into 50,000 copies of a 100-byte BoldOn, 5,000,000 bytes in all. The
// sink checks that every byte arrives, that no write mixes the bold code with other output, and
// how large the largest write is.
TEST(SendStream, APieceThatCodesMakeLongGoesInParts) {
  // Runs of the bold code are logged as one "B..." entry, other writes as they are.
  struct PartRecorder : IStreamSink {
    Log log;
    size_t boldBytes = 0, largest = 0;
    void Write(std::string_view b) override {
      if (b.empty()) return;
      // A write holding any byte other than 'B' is logged as it is. Writes of only 'B' are
      // counted, and a run of them is folded into one "B..." entry.
      if (b.find_first_not_of('B') != std::string_view::npos) {
        log.emplace_back(b);
        return;
      }
      boldBytes += b.size();
      largest = std::max(largest, b.size());
      // log.back() has an entry here because Init is written before any body piece.
      if (log.back() != "B...") log.push_back("B...");
    }
    void Pause(int32_t) override {}
  } sink;
  TPrinterConfig config = Codes();
  config.BoldOn = std::string(100, 'B');
  config.Top = 0;
  config.Bottom = 0;
  std::string line;
  for (int i = 0; i < 50000; ++i) line += "[BON]";  // 250 KB that print as 5 MB
  SendStream({line}, config, false, sink);
  // This sink ignores Pause, so only writes appear. With Top and Bottom at 0 there are no margin
  // lines.
  EXPECT_EQ(sink.log, (Log{"<I>", "<D>", "B...", "<LF>", "<FF>"}));
  EXPECT_EQ(sink.boldBytes, 5000000u);
  // The bound is 65,536 + 100 = 65,636 bytes, so a write may pass 64 KiB by at most one BoldOn
  // code.
  EXPECT_LE(sink.largest, 64u * 1024u + config.BoldOn.size());
}

TEST(SendSpool, PagesPerCopy) {
  // One spooled copy is a page holding DraftInit, the top-margin LineFeed, the body line and its
  // LineFeed, the bottom margin and FormFeed. There are no pauses; copies 0 writes Init and opens
  // no page.
  const Log page = {"start page", "<D>", "<LF>", "Hello", "<LF>", "<AL>", "<LF>", "<LF>", "<FF>", "end page"};
  struct Case {
    int32_t copies;
    Log expected;
  } cases[] = {
      {0, {"<I>"}},
      {1, Concat({{"<I>"}, page})},
      {2, Concat({{"<I>"}, page, page})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.copies);
    TPrinterConfig config = Codes();
    config.Copies = c.copies;
    SpoolRecorder sink;
    SendSpool({"Hello"}, config, sink);
    EXPECT_EQ(sink.log, c.expected);
  }
}

// Sets no LineFeed or AlignLeft code, because the text device ends lines with LineEnd. The font
// pairs feed SetFont: the base font, or the double-wide one while [2WON] is active.
TPrinterConfig TextConfig() {
  TPrinterConfig c;
  c.Init = "<I>";
  c.DraftInit = "<D>";
  c.FormFeed = "<FF>";
  c.FontName = "Courier New";
  c.FontSize = 10;
  c.DoubleWideFontName = "Wide";
  c.DoubleWideFontSize = 20;
  c.Top = 1;
  c.Bottom = 1;
  return c;
}

// The reset the device gets after the init codes and after each body line, so a tag never carries
// into the next line: base font, bold off, black.
const Log kRegular = {"font Courier New 10", "regular", "black"};

TEST(SendTextDevice, TagsSwitchTheFontForTheRestOfTheLine) {
  TextRecorder device;
  // [BON] turns bold on for the rest of "a[BON]b". [2WON] and [2WOFF] switch SetFont to the
  // double-wide pair and back, and [RON] turns red on.
  SendTextDevice({"a[BON]b", "[2WON]c[2WOFF]d[RON]e"}, TextConfig(), device);
  EXPECT_EQ(device.log,
            Concat({{"begin", "text <I><D>"},
                    kRegular,
                    {"line end"},
                    {"text a", "bold", "text b", "line end"},
                    kRegular,  // the next line starts regular again
                    {"font Wide 20", "text c", "font Courier New 10", "text d", "red", "text e", "line end"},
                    kRegular,
                    {"line end", "text <FF>", "line end", "end"}}));
}

TEST(SendTextDevice, OneDocumentPerCopy) {
  TPrinterConfig config = TextConfig();
  config.Top = 0;
  config.Bottom = 0;
  config.FormFeed.clear();  // no form feed: no extra line end either
  const Log copy = Concat({{"begin", "text <I><D>"}, kRegular, {"text x", "line end"}, kRegular, {"end"}});
  // With 0 copies the device gets no calls at all, not even begin and end.
  for (int32_t copies : {0, 1, 2}) {
    SCOPED_TRACE(copies);
    config.Copies = copies;
    TextRecorder device;
    SendTextDevice({"x"}, config, device);
    Log expected;
    for (int32_t i = 0; i < copies; ++i) expected = Concat({expected, copy});
    EXPECT_EQ(device.log, expected);
  }
}

TEST(SendTextDevice, AlignmentAndFormFeedCommandsWriteTheirCodes) {
  TPrinterConfig config = TextConfig();
  config.Top = 0;
  config.Bottom = 0;
  config.FormFeed = "<FF>";
  config.AlignLeft = "<AL>";
  config.AlignCenter = "<AC>";
  config.AlignRight = "<AR>";
  TextRecorder device;
  // [C] and [R] write AlignCenter and AlignRight in the text run. [FORMFEED] writes FormFeed and
  // then DraftInit, and AlignLeft is written after the line's LineEnd.
  SendTextDevice({"[C]x[R]y[FORMFEED]z[INIT]"}, config, device);
  EXPECT_EQ(device.log, Concat({{"begin", "text <I><D>"},
                                kRegular,
                                {"text <AC>x<AR>y<FF><D>z", "line end", "text <AL>"},
                                kRegular,
                                {"text <FF>", "line end", "end"}}));
}

TEST(SendTextDevice, EscapeBytesInTheDraftActAsCommands) {
  TPrinterConfig config = TextConfig();
  config.Init.clear();
  config.DraftInit.clear();
  config.Top = 0;
  config.Bottom = 0;
  config.FormFeed.clear();
  TextRecorder device;
  // ESC 1 is bold, ESC 11 is no command (both bytes dropped), a final ESC is dropped.
  SendTextDevice({"a\x1b\x01"
                  "b\x1b\x0b"
                  "c\x1b"},
                 config, device);
  // "b" and "c" share one text entry because the dropped ESC 11 makes no device call between them.
  EXPECT_EQ(device.log, Concat({{"begin"}, kRegular, {"text a", "bold", "text bc", "line end"}, kRegular, {"end"}}));
}

TEST(SendTextDevice, DocumentEndsWhenTheDeviceFails) {
  TextRecorder device;
  device.failOn = 'X';
  // The device throws on the 'X' in the first body line. The exception still reaches the caller,
  // and the document gets exactly one begin and ends with "end".
  EXPECT_THROW(SendTextDevice({"aXb", "never"}, TextConfig(), device), std::runtime_error);
  ASSERT_FALSE(device.log.empty());
  EXPECT_EQ(device.log.front(), "begin");
  EXPECT_EQ(device.log.back(), "end");
  EXPECT_EQ(std::count(device.log.begin(), device.log.end(), "begin"), 1);
}

}  // namespace
}  // namespace tvdraft
