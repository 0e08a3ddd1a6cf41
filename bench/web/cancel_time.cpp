// Cancel to worker done: starts the download thread on a URL whose body keeps trickling in,
// asks it to stop once its first progress arrived, and prints "<client> <milliseconds>" for the
// time from that request to the thread's done flag; download.py turns that into table rows.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>

#include "media/media_threads_win.h"
#include "progress_dialogs.h"
#include "web/downloads_win.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_web_cancel_time <trickling url> <target file>\n");
    return 2;
  }
  const pkw::MessageState messages;  // outlives every download thread
  const struct {
    const char* name;
    pkw::WebDownloads::Clients clients;
  } kClients[] = {{"system", pkw::WebDownloads::Clients::SystemFirst},
                  {"fallback", pkw::WebDownloads::Clients::FallbackOnly}};
  using Clock = std::chrono::steady_clock;
  for (const auto& client : kClients) {
    DeleteFileA(argv[2]);
    pkwtest::ProgressCounter watch;
    pkw::WebDownloads downloads(messages, client.clients);
    pkw::GrabMediaRequest request;
    request.urls = {argv[1]};
    request.fileName = argv[2];
    request.resume = false;
    auto thread = pkw::StartGrabMedia(watch, messages, downloads, request);
    const auto started = Clock::now();
    while (!watch.advanced && !thread->Done() && Clock::now() - started < std::chrono::seconds(30)) Sleep(1);
    if (thread->Done()) {
      std::fprintf(stderr, "%s: the download ended before it could be cancelled: %s\n", client.name,
                   thread->ErrorText().c_str());
      return 1;
    }
    const auto asked = Clock::now();
    thread->Terminate();
    while (!thread->Done() && Clock::now() - asked < std::chrono::seconds(30)) Sleep(1);
    if (!thread->Done()) {
      std::fprintf(stderr, "%s: the thread did not stop within 30 s\n", client.name);
      return 1;
    }
    std::printf("%s %.1f\n", client.name, std::chrono::duration<double, std::milli>(Clock::now() - asked).count());
    const std::string cache = downloads.CacheFileName();
    if (!cache.empty()) DeleteFileA(cache.c_str());
  }
  DeleteFileA(argv[2]);
  return 0;
}
