// Lines per second through layout and tag replacement as a job streams them to the printer,
// on a receipt such as a point-of-sale
// application writes: centred headers, right-aligned prices, fill runs, double width, and
// descriptions long enough to wrap.
#include <benchmark/benchmark.h>

#include "formatter.h"

namespace {

using namespace tvdraft;

const std::vector<std::string> kReceipt = {
    "[C][2WON][BON]CORNER STORE[BOFF][2WOFF]",
    "[C]12 Harbour Road, Port Town",
    "[C]Tel 555 0100   VAT 123 456 789",
    "[~,=]",
    "Sale 004217[R]2024-03-14 17:42",
    "Till 3[R]Clerk: Anne",
    "[~,-]",
    "Milk 1l[R]1.19",
    "Wholemeal bread[R]2.49",
    "Free range eggs x12[R]3.85",
    "Organic apples, loose, 1.250 kg at 2.80 per kg, grown locally in the valley[R]3.50",
    "Cheddar, mature, 400 g[R]4.20",
    "  2 @ 0.99[~, ]1.98",
    "Coffee beans, single origin, medium roast, whole bean 500 g[R]9.95",
    "[RON]Discount: loyalty card[ROFF][R]-1.50",
    "Washing-up liquid[R]1.75",
    "Tomatoes on the vine[R]2.10",
    "[~,-]",
    "Subtotal[~,.]29.51",
    "VAT 20% included[~,.]4.92",
    "[2WON]TOTAL[~, ]29.51[2WOFF]",
    "[~,-]",
    "Card[~,.]29.51",
    "VISA **** **** **** 4242[R]Approved",
    "Auth code 0A1B2C    Terminal 000123    Merchant 99887766",
    "",
    "[C]Thank you for shopping with us!",
    "[C]Returns within 28 days with this receipt and the original packaging.",
    "[FORMFEED]",
};

TPrinterConfig Printer(bool alignmentCodes) {
  TPrinterConfig c;
  c.Width = 40;
  c.BoldOn = "\x1b"
             "E\x01";
  c.BoldOff = std::string("\x1b"
                          "E\0",
                          3);
  c.RedOn = "\x1br\x01";
  c.RedOff = std::string("\x1br\0", 3);
  c.DoubleWideOn = "\x1b!\x10";
  c.DoubleWideOff = std::string("\x1b!\0", 3);
  c.LineFeed = "\r\n";
  c.FormFeed = "\f";
  c.DraftInit = "\x1b!\x01";
  if (alignmentCodes) {
    c.AlignLeft = "\x1b"
                  "a0";
    c.AlignCenter = "\x1b"
                    "a1";
    c.AlignRight = "\x1b"
                   "a2";
  }
  return c;
}

// Arg 0: blanks do the alignment (no alignment codes); 1: the printer aligns.
void BM_LayOutReceipt(benchmark::State& state) {
  const TPrinterConfig config = Printer(state.range(0) != 0);
  TagReplacer replacer(config, CodeSet::Printer);
  size_t pieces = 0;
  for (auto _ : state) {
    for (const std::string& line : kReceipt) {
      LayOutBodyLine(line, config, [&](std::string_view piece) {
        replacer.Replace(piece, [](std::string_view part) { benchmark::DoNotOptimize(part.data()); });
        ++pieces;
      });
    }
  }
  const double lines = static_cast<double>(state.iterations()) * static_cast<double>(kReceipt.size());
  state.counters["lines"] = benchmark::Counter(lines, benchmark::Counter::kIsRate);
  state.counters["pieces/line"] = static_cast<double>(pieces) / lines;
}
BENCHMARK(BM_LayOutReceipt)->Arg(0)->Arg(1);

// One body line built of a unit repeated to the wanted length: the cost of a line must grow
// with its length alone, whatever tags it holds, so the time per byte stays flat from 1 KB
// to 1 MB.
struct LineKind {
  const char* name;
  const char* unit;
};
constexpr LineKind kLongLines[] = {
    {"text", "Item 12 "},                                             // blanks to wrap at
    {"fill", "[~,.]"},                                                // every tag fills the rest of the width
    {"right", "[R]"},                                                 // every tag pushes the rest to the edge
    {"centre", "[C]"},    {"mixed", "ab[C]c[2WON]d[R]e[~,*]f[BON]"},  // alignment, fill, double width, codes
    {"hidden", "[a b]"},                                              // bracketed text takes no room
};

std::string LongLine(const LineKind& kind, size_t bytes) {
  std::string line;
  line.reserve(bytes + 32);
  while (line.size() < bytes) line += kind.unit;
  return line;
}

// Arg 0: the kind of line; arg 1: its length in bytes. 24 columns, no alignment codes.
void BM_LayOutLongLine(benchmark::State& state) {
  const LineKind& kind = kLongLines[state.range(0)];
  const std::string line = LongLine(kind, static_cast<size_t>(state.range(1)));
  TPrinterConfig config = Printer(false);
  config.Width = 24;
  TagReplacer replacer(config, CodeSet::Printer);
  for (auto _ : state) {
    LayOutBodyLine(line, config, [&](std::string_view piece) {
      replacer.Replace(piece, [](std::string_view part) { benchmark::DoNotOptimize(part.data()); });
    });
  }
  state.SetLabel(kind.name);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(line.size()));
  state.counters["time/byte"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(line.size()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_LayOutLongLine)
    ->ArgsProduct({benchmark::CreateDenseRange(0, std::size(kLongLines) - 1, 1), {1 << 10, 1 << 14, 1 << 17, 1 << 20}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
