// Cancel to worker done: starts the download thread on a URL whose body keeps trickling in,
// asks it to stop once its first progress arrived, and prints "<client> <milliseconds>" for the
// time from that request to the thread's done flag; download.py turns that into table rows.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>

#include "media/media_threads_win.h"
#include "web/downloads_win.h"

namespace {

// Only the progress reports matter here: the first one tells that the body is flowing.
class ProgressWatch : public pkw::IDialogs {
 public:
  std::atomic<bool> progressed{false};
  void DetachDialog(std::string_view) override {}
  void FillDialogFromVariables(std::string_view) override {}
  std::uintptr_t ShowDialogWindow(std::string_view, std::string_view, bool, std::string&) override { return 0; }
  void HideDialog(std::string_view) override {}
  void FreeDialogs() override {}
  bool CancelRequested() override { return false; }
  void SetWorkerBusy(bool) override {}
  std::uintptr_t ActiveWindowHandle() override { return 0; }
  void SetActiveWindowHandle(std::uintptr_t) override {}
  void SetProgressVariables(std::string_view, int64_t position, int64_t, int64_t) override {
    if (position > 0) progressed = true;
  }
  void RefreshDialogProgress(std::string_view, int64_t, int64_t, int64_t) override {}
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_web_cancel_time <trickling url> <target file>\n");
    return 2;
  }
  const struct {
    const char* name;
    pkw::WebDownloads::Clients clients;
  } kClients[] = {{"system", pkw::WebDownloads::Clients::SystemFirst},
                  {"fallback", pkw::WebDownloads::Clients::FallbackOnly}};
  using Clock = std::chrono::steady_clock;
  for (const auto& client : kClients) {
    DeleteFileA(argv[2]);
    ProgressWatch watch;
    pkw::WebDownloads downloads(client.clients);
    pkw::GrabMediaRequest request;
    request.urls = {argv[1]};
    request.fileName = argv[2];
    request.resume = false;
    auto thread = pkw::StartGrabMedia(watch, downloads, request);
    const auto started = Clock::now();
    while (!watch.progressed && !thread->Done() && Clock::now() - started < std::chrono::seconds(30)) Sleep(1);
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
