#pragma once
// Test-only: media threads that answer from a queue and record what they were asked, the
// watchdogs and folder moves recorded, and the retry questions answered from queues.
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "seams/media.h"

namespace pkw::test {

// What one media thread reports when it is done.
struct MediaAnswer {
  bool result = true;
  bool wrongPassword = false;
  bool hashMismatch = false;
  std::string errorText;
  std::string fetchedUrl = "https://example.test/media.7zip";
  // Wait steps until the thread is done; a cancel answered during them shows as a terminate.
  int steps = 1;
};

class FakeMedia : public IMedia {
 public:
  std::vector<GrabMediaRequest> grabs;
  std::vector<ExtractMediaRequest> extracts;
  std::vector<CopyMediaRequest> copies;
  std::vector<DirectExtractRequest> directExtracts;
  std::deque<MediaAnswer> answers;  // one per thread started; a plain success when empty
  std::vector<std::string> calls;   // "watchdog on|off N", "terminate", "move S -> T", "ask ..."
  bool systemDownload = true;
  std::vector<std::string> subfolders;
  // Retry answers: false gives up; the choice each question takes back.
  std::deque<bool> retryAnswers;  // true when empty
  std::deque<bool> resumeChoices;
  std::deque<bool> freshCopyChoices;
  ProxySettings proxyEntered;
  // Counts wait steps (set by the test to the fake host's).
  const int* waitSteps = nullptr;

  class Thread : public IMediaThread {
   public:
    Thread(FakeMedia& media, MediaAnswer answer) : media_(media), answer_(std::move(answer)), start_(media.Steps()) {}
    std::uintptr_t Worker() const override { return 0x6160; }
    bool Done() const override { return media_.Steps() - start_ >= answer_.steps; }
    void Terminate() override { media_.calls.emplace_back("terminate"); }
    bool Result() const override { return answer_.result; }
    bool WrongPassword() const override { return answer_.wrongPassword; }
    bool HashMismatch() const override { return answer_.hashMismatch; }
    std::string ErrorText() const override { return answer_.errorText; }
    std::string FetchedUrl() const override { return answer_.result ? answer_.fetchedUrl : std::string(); }

   private:
    FakeMedia& media_;
    MediaAnswer answer_;
    int start_;
  };

  int Steps() const { return waitSteps ? *waitSteps : 0; }
  std::unique_ptr<IMediaThread> Next() {
    MediaAnswer answer;
    if (!answers.empty()) {
      answer = answers.front();
      answers.pop_front();
    }
    return std::make_unique<Thread>(*this, answer);
  }

  std::unique_ptr<IMediaThread> StartGrabMedia(const GrabMediaRequest& request) override {
    grabs.push_back(request);
    calls.emplace_back("grab");
    return Next();
  }
  std::unique_ptr<IMediaThread> StartExtractMedia(const ExtractMediaRequest& request) override {
    extracts.push_back(request);
    calls.emplace_back("extract");
    return Next();
  }
  std::unique_ptr<IMediaThread> StartCopyMedia(const CopyMediaRequest& request) override {
    copies.push_back(request);
    calls.emplace_back("copy");
    return Next();
  }
  std::unique_ptr<IMediaThread> StartDirectExtract(const DirectExtractRequest& request) override {
    directExtracts.push_back(request);
    calls.emplace_back("direct");
    return Next();
  }
  void EnableWatchdog(MediaWatchdog watchdog, IMediaThread&) override {
    calls.push_back("watchdog on " + std::to_string(static_cast<int>(watchdog)));
  }
  void DisableWatchdog(MediaWatchdog watchdog) override {
    calls.push_back("watchdog off " + std::to_string(static_cast<int>(watchdog)));
  }
  bool SystemDownloadAvailable() override { return systemDownload; }
  bool MoveFolderTree(std::string_view source, std::string_view target, bool move) override {
    calls.push_back((move ? "move " : "copy ") + std::string(source) + " -> " + std::string(target));
    return true;
  }
  std::vector<std::string> Subfolders(std::string_view) override { return subfolders; }

  bool Retry(const char* what) {
    calls.emplace_back(what);
    if (retryAnswers.empty()) return true;
    const bool answer = retryAnswers.front();
    retryAnswers.pop_front();
    return answer;
  }
  static bool Take(std::deque<bool>& choices, bool otherwise) {
    if (choices.empty()) return otherwise;
    const bool choice = choices.front();
    choices.pop_front();
    return choice;
  }
  bool AskRetryWithProxy(std::uintptr_t, ProxySettings& proxy) override {
    if (!Retry("ask proxy")) return false;
    proxy = proxyEntered;
    return true;
  }
  bool AskRetryDownload(std::uintptr_t, bool& resume) override {
    if (!Retry("ask download")) return false;
    resume = Take(resumeChoices, resume);
    return true;
  }
  bool AskRetryExtract(std::uintptr_t, bool& freshCopy) override {
    if (!Retry("ask extract")) return false;
    freshCopy = Take(freshCopyChoices, freshCopy);
    return true;
  }
};

}  // namespace pkw::test
