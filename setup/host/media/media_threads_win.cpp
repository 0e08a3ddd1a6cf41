#include "media/media_threads_win.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/path_text.h"
#include "media/archive_wrap_win.h"
#include "media/media_files_win.h"
#include "messages/messages.h"
#include "portable/scope_exit.h"
#include "portable/string_list.h"
#include "system/file_utils_win.h"
#include "win32/error.h"
#include "win32/handle.h"
#include "win32/thread.h"

namespace pkw {

constexpr int kMessagePercentComplete = 21;

// What a media thread and its owner share; both hold it, so an abandoned thread never touches
// freed memory.
struct MediaThreadState {
  winlib::unique_handle ended;  // manual reset: set once the done flag is
  std::atomic<bool> finishing{false};
  std::atomic<bool> done{false};
  std::atomic<bool> terminated{false};
  bool result = false;
  bool wrongPassword = false;
  bool hashMismatch = false;
  std::string errorText;
  std::string fetchedUrl;
  DWORD starterThreadId = GetCurrentThreadId();
  HWND wakeWindow = nullptr;

  // Once only: by the thread at its end or by the watchdog before it.
  template <class Fill>
  void Finish(Fill fill) {
    bool expected = false;
    if (!finishing.compare_exchange_strong(expected, true)) return;
    fill(*this);
    done = true;
    SetEvent(ended.get());
    if (wakeWindow) PostMessageA(wakeWindow, WM_NULL, 0, 0);
    PostThreadMessageA(starterThreadId, WM_NULL, 0, 0);
  }
  void Wake() const {
    if (wakeWindow) PostMessageA(wakeWindow, WM_NULL, 0, 0);
  }
};

WinMediaThread::WinMediaThread(std::shared_ptr<MediaThreadState> state) : state_(std::move(state)) {}
std::uintptr_t WinMediaThread::Worker() const { return reinterpret_cast<std::uintptr_t>(state_->ended.get()); }
bool WinMediaThread::Done() const { return state_->done; }
void WinMediaThread::Terminate() { state_->terminated = true; }
bool WinMediaThread::Result() const { return state_->result; }
bool WinMediaThread::WrongPassword() const { return state_->wrongPassword; }
bool WinMediaThread::HashMismatch() const { return state_->hashMismatch; }
std::string WinMediaThread::ErrorText() const { return state_->errorText; }
std::string WinMediaThread::FetchedUrl() const { return state_->fetchedUrl; }
void WinMediaThread::Abandon() {
  state_->terminated = true;
  state_->Finish(
      [](MediaThreadState& s) { s.errorText = "The media thread did not stop in time and was left behind"; });
}

namespace {

// The percentage of an extraction report: done of total plus one, at most 100; a total of 0
// shows 100.
int ExtractPercent(int64_t done, int64_t total) {
  if (total <= 0) return 100;
  return static_cast<int>(std::min<int64_t>(done * 100 / total + 1, 100));
}

// The extraction running on this thread, for the archive library's callbacks, which carry no
// context of their own.
struct ExtractProgress {
  IDialogs* dialogs = nullptr;
  MediaThreadState* state = nullptr;
  std::string prefix;  // '' for "Extract 7Zip Archive"
  std::string percentText;
};
thread_local ExtractProgress* currentExtraction = nullptr;

int32_t PKW_CALL ExtractionFileCallback(const char* FileName, int64_t Done, int64_t Total) {
  ExtractProgress* p = currentExtraction;
  if (!p) return 1;
  const int percent = ExtractPercent(Done, Total);
  std::string text =
      std::string(ExtractFileNamePart(FileName ? FileName : "")) + ", " + std::to_string(percent) + p->percentText;
  if (!p->prefix.empty()) text = p->prefix + "\r" + text;
  p->dialogs->SetProgressVariables(text, percent, 100, 0);
  p->state->Wake();
  return p->state->terminated ? 0 : 1;
}

class MediaThread : public winlib::Thread {
 public:
  MediaThread(std::shared_ptr<MediaThreadState> state, IDialogs& dialogs)
      : state_(std::move(state)), dialogs_(dialogs), percentText_(SetupMessage(kMessagePercentComplete)) {}

 protected:
  bool Terminated() const { return state_->terminated; }
  void Publish(bool result, std::string errorText = std::string()) {
    state_->Finish([&](MediaThreadState& s) {
      s.result = result;
      s.errorText = std::move(errorText);
      s.wrongPassword = wrongPassword_;
      s.hashMismatch = hashMismatch_;
      s.fetchedUrl = fetchedUrl_;
    });
  }
  // Runs body; an error it raises fails the thread with its text.
  template <class Body>
  void Run(Body body) {
    try {
      body();
    } catch (const std::exception& e) {
      Publish(false, e.what());
    }
    Publish(false, "The media thread ended without a result");  // ignored once published
  }
  bool Extract(const std::string& archive, const std::string& password, const std::string& target, bool flag,
               bool overwriteAll, const std::string& prefix, std::string& errorText) {
    ExtractProgress progress{&dialogs_, state_.get(), prefix, percentText_};
    currentExtraction = &progress;
    const winlib::ScopeExit clear([] { currentExtraction = nullptr; });
    return ExtractArchiveEx(archive, password, target, flag, overwriteAll, errorText, nullptr, ExtractionFileCallback);
  }

  std::shared_ptr<MediaThreadState> state_;
  IDialogs& dialogs_;
  std::string percentText_;
  bool wrongPassword_ = false;
  bool hashMismatch_ = false;
  std::string fetchedUrl_;
};

class TGrabMedia : public MediaThread {
 public:
  TGrabMedia(std::shared_ptr<MediaThreadState> state, IDialogs& dialogs, IDownloads& downloads,
             GrabMediaRequest request)
      : MediaThread(std::move(state), dialogs), downloads_(downloads), request_(std::move(request)) {}

 protected:
  void Execute() override {
    Run([this] {
      ForceFolders(ExtractFolderPart(request_.fileName));
      std::string error = "No download URL";
      for (const std::string& url : request_.urls) {
        DownloadRequest download;
        download.url = url;
        download.fileName = request_.fileName;
        download.proxy = request_.proxyServer;
        download.proxyPort = request_.proxyPort;
        download.proxyUser = request_.proxyUser;
        download.proxyPassword = request_.proxyPassword;
        download.resume = request_.resume;
        download.wakeWindow = request_.wakeWindow;
        const DownloadOutcome outcome = downloads_.DownloadFile(download, [this](int percent, std::string_view text) {
          dialogs_.SetProgressVariables(request_.progressPrefix + "\r" + std::string(text), percent, 100, 0);
          return !Terminated();
        });
        if (outcome.Fetched()) {
          fetchedUrl_ = url;
          return Publish(true);
        }
        error = outcome.error;
        if (outcome.result == DownloadResult::Cancelled || Terminated()) break;
      }
      Publish(false, error);
    });
  }

 private:
  IDownloads& downloads_;
  GrabMediaRequest request_;
};

class TExtractMedia : public MediaThread {
 public:
  TExtractMedia(std::shared_ptr<MediaThreadState> state, IDialogs& dialogs, ExtractMediaRequest request)
      : MediaThread(std::move(state), dialogs), request_(std::move(request)) {}

 protected:
  void Execute() override {
    Run([this] {
      bool ok = false;
      std::string error = Unpack(ok);
      // Before the result is out: the next extraction may create the folder again at once.
      RemoveDirectoryA(ExcludeBackslash(request_.tempDir).c_str());
      Publish(ok, error);
    });
  }

 private:
  std::string Unpack(bool& ok) {
    const std::string& archive = request_.archive;
    const std::string title = ExtractFileTitle(archive);
    const std::string unpacked = request_.tempDir + title;
    ForceFolders(request_.targetDir);
    if (!request_.sha256.empty() && FileSha256(archive) != request_.sha256) {
      hashMismatch_ = true;
      if (!request_.keepArchive) DeleteFileA(archive.c_str());
      return "The archive " + archive + " does not match its recorded SHA-256";
    }
    // Files left by an interrupted earlier extraction must not be placed with this block.
    for (int pass = 0; pass < 3 && FolderExists(unpacked); ++pass) {
      EmptyFolder(unpacked, true);
      RemoveDirectoryA(unpacked.c_str());
    }
    std::string error;
    if (!Extract(archive, request_.password, request_.tempDir, true, true, request_.progressPrefix, error)) {
      wrongPassword_ = error == kCannotOpenText;
      return error;
    }
    if (!request_.copyWebBlock.empty())
      CopyFileIfChanged(archive, IncludeBackslash(request_.copyWebBlock) + std::string(ExtractFileNamePart(archive)),
                        request_.compressCopy);
    if (!request_.keepArchive) DeleteFileA(archive.c_str());
    if (!PlaceListedFiles(title, unpacked)) return "A listed file of " + title + " could not be put in place";
    if (!MoveFolderTree(unpacked, IncludeBackslash(request_.targetDir) + title, true))
      return "The files of " + title + " could not be moved into the data folder";
    ok = true;
    return std::string();
  }

  bool PlaceListedFiles(const std::string& title, const std::string& unpacked) {
    std::vector<std::pair<std::string, std::string>> moves;  // lower-case source, destination
    const std::vector<std::string>& triples = request_.webMediaFiles;
    for (size_t n = 0; n + 2 < triples.size(); n += 3) {
      if (!winlib::AnsiSameText(triples[n], title)) continue;
      const std::string dir = IncludeBackslash(IncludeBackslash(request_.targetDir) + triples[n + 2]);
      ForceFolders(dir);
      const std::string dest = dir + std::string(ExtractFileNamePart(triples[n + 1]));
      const std::string src = unpacked + "\\" + triples[n + 1];
      SetFileAttributesA(dest.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileA(dest.c_str());
      const std::string key = winlib::AnsiLowerCase(src);
      if (GetFileAttributesA(src.c_str()) == INVALID_FILE_ATTRIBUTES)
        for (const auto& [from, to] : moves)
          if (from == key) CopyFileA(to.c_str(), src.c_str(), FALSE);
      if (!MoveFileA(src.c_str(), dest.c_str())) return false;
      moves.emplace_back(key, dest);
    }
    return true;
  }

  ExtractMediaRequest request_;
};

class TDirectExtractMedia : public MediaThread {
 public:
  TDirectExtractMedia(std::shared_ptr<MediaThreadState> state, IDialogs& dialogs, DirectExtractRequest request)
      : MediaThread(std::move(state), dialogs), request_(std::move(request)) {}

 protected:
  void Execute() override {
    Run([this] {
      ForceFolders(request_.targetDir);
      std::string error;
      const bool ok = Extract(request_.archive, request_.password, request_.targetDir, request_.flag,
                              request_.overwriteAll, std::string(), error);
      Publish(ok, error);
    });
  }

 private:
  DirectExtractRequest request_;
};

class TCopyMedia : public MediaThread {
 public:
  TCopyMedia(std::shared_ptr<MediaThreadState> state, IDialogs& dialogs, CopyMediaRequest request)
      : MediaThread(std::move(state), dialogs), request_(std::move(request)) {}

 protected:
  void Execute() override {
    Run([this] { Publish(CopyAll()); });
  }

 private:
  bool CopyAll() {
    dialogs_.SetProgressVariables("$IGNORE$", 0, 100, 0);
    std::string source = IncludeBackslash(request_.sourceDir);
    if (!FolderExists(source + "offline")) source = IncludeBackslash(ExtractFolderPart(ExcludeBackslash(source)));
    const std::string target = IncludeBackslash(request_.targetDir);
    const std::string offline = source + "offline\\";
    const std::string mergemod = source + "mergemod\\";
    const winlib::TStringList offlineFiles = FindFilesRecursive(offline + "*.*", true);
    const winlib::TStringList mergemodFiles = FindFilesRecursive(mergemod + "*.*", true);
    const int count = offlineFiles.Count() + mergemodFiles.Count();
    for (int i = 1; i <= count; ++i) {
      const bool inOffline = i <= offlineFiles.Count();
      const std::string& file = inOffline ? offlineFiles[i - 1] : mergemodFiles[i - 1 - offlineFiles.Count()];
      const std::string& base = inOffline ? offline : mergemod;
      const std::string folder =
          (inOffline ? target + "offline\\" : target) + std::string(ExtractFolderPart(file.substr(base.size())));
      const int percent = std::min((i - 1) * 100 / count + 1, 100);
      dialogs_.SetProgressVariables("$IGNORE$", percent, 100, 0);
      if (Terminated()) return false;
      ForceFolders(folder);
      const std::string name(ExtractFileNamePart(file));
      dialogs_.SetProgressVariables(name + ", " + std::to_string(percent) + percentText_, percent, 100, 0);
      const std::string dest = folder + name;
      if (GetFileAttributesA(dest.c_str()) == INVALID_FILE_ATTRIBUTES) {
        // The setup's own media is copied, never moved: it must stay whole for the next run.
        CopyFileA(file.c_str(), dest.c_str(), TRUE);
        if (request_.compress) CompressPath(dest, true);
      }
      if (GetFileAttributesA(dest.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
      state_->Wake();
    }
    if (!request_.copyWebBlock.empty() && !request_.setupFile.empty())
      CopyFileIfChanged(request_.setupFile,
                        IncludeBackslash(request_.copyWebBlock) + std::string(ExtractFileNamePart(request_.setupFile)),
                        request_.compress);
    return true;
  }

  CopyMediaRequest request_;
};

std::shared_ptr<MediaThreadState> NewState(std::uintptr_t wakeWindow) {
  auto state = std::make_shared<MediaThreadState>();
  state->ended.reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  if (!state->ended) throw std::runtime_error(winlib::SystemErrorText(GetLastError()));
  state->wakeWindow = reinterpret_cast<HWND>(wakeWindow);
  // The queue the thread posts its wake-up message to.
  MSG msg;
  PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
  return state;
}

template <class Thread, class... Args>
std::unique_ptr<WinMediaThread> Start(std::uintptr_t wakeWindow, Args&&... args) {
  auto state = NewState(wakeWindow);
  auto thread = std::make_unique<Thread>(state, std::forward<Args>(args)...);
  thread->Start(true);
  thread.release();  // frees itself when done
  return std::make_unique<WinMediaThread>(std::move(state));
}

}  // namespace

std::unique_ptr<WinMediaThread> StartGrabMedia(IDialogs& dialogs, IDownloads& downloads,
                                               const GrabMediaRequest& request) {
  return Start<TGrabMedia>(request.wakeWindow, dialogs, downloads, request);
}
std::unique_ptr<WinMediaThread> StartExtractMedia(IDialogs& dialogs, const ExtractMediaRequest& request) {
  return Start<TExtractMedia>(request.wakeWindow, dialogs, request);
}
std::unique_ptr<WinMediaThread> StartCopyMedia(IDialogs& dialogs, const CopyMediaRequest& request) {
  return Start<TCopyMedia>(request.wakeWindow, dialogs, request);
}
std::unique_ptr<WinMediaThread> StartDirectExtract(IDialogs& dialogs, const DirectExtractRequest& request) {
  return Start<TDirectExtractMedia>(request.wakeWindow, dialogs, request);
}

}  // namespace pkw
