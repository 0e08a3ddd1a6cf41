// Fetches one URL through each download client and prints "<client> <seconds> <bytes>" per
// line; download.py turns that into the benchmark table's rows.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "web/downloads_win.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_web_download_rate <url> <target file>\n");
    return 2;
  }
  const std::string url = argv[1], target = argv[2];
  const pkw::MessageState messages;  // outlives every download thread
  const struct {
    const char* name;
    pkw::WebDownloads::Clients clients;
  } kClients[] = {{"system", pkw::WebDownloads::Clients::SystemFirst},
                  {"fallback", pkw::WebDownloads::Clients::FallbackOnly}};
  for (const auto& client : kClients) {
    DeleteFileA(target.c_str());
    pkw::WebDownloads downloads(messages, client.clients);
    const auto start = std::chrono::steady_clock::now();
    const pkw::DownloadOutcome out = downloads.DownloadFile({url, target}, [](int, std::string_view) { return true; });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!out.Fetched()) {
      std::fprintf(stderr, "%s: %s\n", client.name, out.error.c_str());
      return 1;
    }
    WIN32_FILE_ATTRIBUTE_DATA data{};
    GetFileAttributesExA(target.c_str(), GetFileExInfoStandard, &data);
    const unsigned long long bytes = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    std::printf("%s %.6f %llu\n", client.name, seconds, bytes);
    // The system client's cache copy would fill the cache folder run after run.
    const std::string cache = downloads.CacheFileName();
    if (!cache.empty()) DeleteFileA(cache.c_str());
  }
  DeleteFileA(target.c_str());
  return 0;
}
