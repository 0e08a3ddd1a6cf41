// Extraction throughput against plain zlib inflate of the same deflate data, and files per
// second for many small files. scripts/bench prints the library's rate as a ratio to raw zlib
// inflate's, measured in the same run; it sets no fixed goal.
// Measure in a tree built with -DCMAKE_BUILD_TYPE=Release -DTV_SANITIZE=OFF.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include "bench_data.h"
#include "extract.h"
#include "zip_reader.h"

using namespace pkwlib;

namespace {

constexpr size_t kLargeSize = 64 << 20;

const std::vector<uint8_t>& Large() {
  static const std::vector<uint8_t> zip = pkwbench::LargeArchive(kLargeSize);
  return zip;
}

// Writes nowhere; the driver's checks and the decoding are all that runs.
class NullTarget : public ExtractTarget {
 public:
  void MakeRoot() override {}
  void MakeFolder(const std::vector<std::string>&) override {}
  std::optional<ExistingFile> FindFile(const std::vector<std::string>&) override { return std::nullopt; }
  std::unique_ptr<OutputFile> CreateOutput(const std::vector<std::string>&) override {
    struct Discard : OutputFile {
      void Write(const void*, size_t) override {}
      void Commit(uint64_t) override {}
    };
    return std::make_unique<Discard>();
  }
};

class QuietEvents : public ExtractEvents {
 public:
  std::optional<std::string> AskPassword() override { return std::nullopt; }
  bool Progress(size_t, size_t, uint64_t, uint64_t, int) override { return true; }
  PkwOverwriteAnswer AskOverwrite(const ExistingFile&, const ZipEntry&, size_t) override { return kPkwOverwriteYes; }
};

std::vector<size_t> All(const ZipArchive& archive) {
  std::vector<size_t> all(archive.Entries().size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = i;
  return all;
}

// zlib alone on the entry's deflate stream, into a reused buffer of the library's chunk size.
void BM_RawInflate(benchmark::State& state) {
  MemorySource source(Large());
  ZipArchive archive(source);
  const ZipEntry& e = archive.Entries()[0];
  const uint8_t* in = Large().data() + EntryDataStart(archive, e);
  std::vector<uint8_t> out(256 * 1024);
  for (auto _ : state) {
    uint64_t total = 0;
    int rc = pkwbench::RawInflate(in, e.compressedSize, out, total);
    benchmark::DoNotOptimize(out.data());
    if (rc != Z_STREAM_END || total != kLargeSize) state.SkipWithError("inflate failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kLargeSize));
}
BENCHMARK(BM_RawInflate)->Unit(benchmark::kMillisecond);

// The whole extraction sequence: directory, names, local header, inflate, CRC, progress.
void BM_ExtractLarge(benchmark::State& state) {
  for (auto _ : state) {
    MemorySource source(Large());
    ZipArchive archive(source);
    NullTarget target;
    QuietEvents events;
    ExtractEntries(archive, All(archive), {}, target, events);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kLargeSize));
}
BENCHMARK(BM_ExtractLarge)->Unit(benchmark::kMillisecond);

void BM_ExtractSmallFiles(benchmark::State& state) {
  const size_t count = static_cast<size_t>(state.range(0));
  static const std::vector<uint8_t> zip = pkwbench::SmallFilesArchive(count, 2048);
  for (auto _ : state) {
    MemorySource source(zip);
    ZipArchive archive(source);
    NullTarget target;
    QuietEvents events;
    ExtractEntries(archive, All(archive), {}, target, events);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}
BENCHMARK(BM_ExtractSmallFiles)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
