// Extraction through pkw.lib to disk against plain zlib inflate of the same data, and files
// per second for many small files, timed with the standard clock so it runs under Wine
// (goal: at least 60% of raw inflate there). Built in a Windows tree configured with
// -DTV_BENCH=ON, pkw.lib copied beside it; --json prints the figures for scripts/bench.
#include <windows.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_data.h"
#include "figures.h"
#include "pkw_api.h"
#include "zip_reader.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void Save(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

std::vector<std::string> Names(const std::string& archive) {
  TSZW_ARCHIVEENTRY* entries = nullptr;
  int32_t count = 0;
  void* h = OpenListArchive(archive.c_str(), 0, nullptr, nullptr, nullptr, nullptr, "", &entries, &count);
  std::vector<std::string> names;
  for (int32_t i = 0; i < count; ++i) names.emplace_back(entries[i].FileName);
  CloseListArchive(h);
  return names;
}

// One run into a fresh folder.
double TimeExtraction(const std::string& archive, const std::string& target) {
  std::vector<std::string> names = Names(archive);
  std::vector<char*> pointers;
  for (auto& n : names) pointers.push_back(n.data());
  TSZW_TARGETFILES files{pointers.data(), static_cast<int32_t>(pointers.size())};
  std::filesystem::remove_all(target);
  auto start = Clock::now();
  if (!ExtractArchive(archive.c_str(), 1, target.c_str(), &files, 0, "", nullptr, nullptr, nullptr, nullptr)) {
    std::printf("extraction failed: %d\n", GetLastArchiveError());
    std::exit(1);
  }
  return Seconds(start);
}

double TimeRawInflate(const uint8_t* in, uint64_t size, std::vector<uint8_t>& out) {
  auto start = Clock::now();
  uint64_t total = 0;
  pkwbench::RawInflate(in, size, out, total);
  return Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
  constexpr size_t kLarge = 64 << 20, kSmallCount = 2000;
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string dir = std::string(temp) + "pkw_rate";
  std::filesystem::create_directories(dir);
  const std::vector<uint8_t> large = pkwbench::LargeArchive(kLarge);
  Save(dir + "\\large.zip", large);
  Save(dir + "\\small.zip", pkwbench::SmallFilesArchive(kSmallCount, 2048));

  // zlib alone, from memory to a reused buffer, and the library to disk, taking turns so a
  // busy machine slows both alike; the best of five runs each.
  pkwlib::MemorySource source(large);
  pkwlib::ZipArchive archive(source);
  const pkwlib::ZipEntry& e = archive.Entries()[0];
  const uint8_t* in = large.data() + pkwlib::EntryDataStart(archive, e);
  std::vector<uint8_t> out(256 * 1024);
  double raw = 1e9, extract = 1e9, small = 1e9;
  for (int run = 0; run < 5; ++run) {
    raw = std::min(raw, TimeRawInflate(in, e.compressedSize, out));
    extract = std::min(extract, TimeExtraction(dir + "\\large.zip", dir + "\\large_out"));
    small = std::min(small, TimeExtraction(dir + "\\small.zip", dir + "\\small_out"));
  }
  const double mb = kLarge / 1048576.0;
  bench::PrintFigures({{"pkw.lib extraction to disk, 64 MB", mb / extract, "MB/s", "raw inflate, memory", mb / raw},
                       {"pkw.lib extraction, 2000 files of 2 KB", kSmallCount / small, "files/s"}},
                      bench::JsonWanted(argc, argv));
  std::filesystem::remove_all(dir);
  return 0;
}
