// The settings load: "TvDraft.ini" read and the printer list built from it. Its time must grow
// with the number of printer models alone (a file of 1,000 models once took 10 s).
#include <benchmark/benchmark.h>

#include <string>

#include "ini_source.h"
#include "printer_list.h"

namespace {

using namespace tvdraft;

// A definition file of `models` printer models with the keys a real one has, and a few
// Windows printers mapped to sections.
std::string DefinitionFile(int models) {
  std::string text =
      "[Defaults]\r\nPrinter=M0\r\nPort=TCP/IP\r\nIP Address=127.0.0.1\r\nIP Port=9100\r\n[Printers]\r\n";
  for (int i = 0; i < models; ++i) text += "M" + std::to_string(i) + "=Receipt model " + std::to_string(i) + "\r\n";
  text += "[WinPrinters]\r\nM1=Laser\r\nM2=Receipt\r\n";
  for (int i = 0; i < models; ++i) {
    text += "[M" + std::to_string(i) + "]\r\n";
    text += "Init=^[@\r\nDraftInit=^[!^A\r\nBoldOn=^[E^A\r\nBoldOff=^[E^@\r\nRedOn=^[r^A\r\nRedOff=^[r^@\r\n"
            "DoubleWideOn=^[!^P\r\nDoubleWideOff=^[!^@\r\nLineFeed=^M^J\r\nFormFeed=^L\r\nWidth=42\r\nBottom=5\r\n"
            "Baud=19200\r\nFlowControl=rts/cts\r\nLineFeedDelay=20\r\nCopies=1\r\n";
  }
  return text;
}

// Arg: the number of printer models.
void BM_LoadSettings(benchmark::State& state) {
  const int models = static_cast<int>(state.range(0));
  const std::string text = DefinitionFile(models);
  for (auto _ : state) {
    const IniText ini(text);
    LoadedSettings loaded = LoadSettings(ini, std::nullopt, {"Laser", "Receipt", "Office"}, "Laser");
    benchmark::DoNotOptimize(loaded.Entries.data());
  }
  state.counters["time/model"] = benchmark::Counter(static_cast<double>(state.iterations()) * models,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LoadSettings)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace
