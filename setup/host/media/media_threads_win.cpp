#include "media/media_threads_win.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "core/path_text.h"
#include "media/archive_wrap_win.h"
#include "media/media_files_win.h"
#include "portable/scope_exit.h"
#include "portable/string_list.h"
#include "portable/threads.h"
#include "system/file_utils_win.h"
#include "win32/error.h"
#include "win32/handle.h"
#include "win32/thread.h"
#include "portable/runtime_error.h"

namespace pkw {

// What a media thread and its owner share; both hold it, so an abandoned thread never touches
// freed memory.
struct MediaThreadState {
  winlib::unique_handle ended;  // manual reset: set once the done flag is
  std::atomic<bool> finishing{false};
  std::atomic<bool> done{false};
  std::atomic<bool> terminated{false};
  std::atomic<bool> abandoned{false};  // the watchdog gave up on the thread before it ended
  bool result = false;
  bool wrongPassword = false;
  bool hashMismatch = false;
  std::string errorText;
  std::string fetchedUrl;
  DWORD starterThreadId = GetCurrentThreadId();
  HWND wakeWindow = nullptr;

  // The thread's progress reports go to the dialogs only through here. An abandoned thread is
  // detached first: the run that gave up on it goes on and frees its dialog runtime at its end,
  // while the thread may still be running.
  void Progress(std::string_view text, int position) {
    winlib::LockGuard guard(dialogsLock_);
    if (dialogs_) dialogs_->SetProgressVariables(text, position, 100, 0);
  }
  void AttachDialogs(IDialogs* dialogs) {
    winlib::LockGuard guard(dialogsLock_);
    dialogs_ = dialogs;
  }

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

 private:
  winlib::Lock dialogsLock_;
  IDialogs* dialogs_ = nullptr;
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
  state_->AttachDialogs(nullptr);
  state_->Finish([](MediaThreadState& s) {
    s.abandoned = true;
    s.errorText = "The media thread did not stop in time and was left behind";
  });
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
  p->state->Progress(text, percent);
  p->state->Wake();
  return p->state->terminated ? 0 : 1;
}

class MediaThread : public winlib::Thread {
 public:
  MediaThread(std::shared_ptr<MediaThreadState> state, const MessageState& messages)
      : state_(std::move(state)), percentText_(messages.Text(kMessagePercentComplete)) {}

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
    ExtractProgress progress{state_.get(), prefix, percentText_};
    currentExtraction = &progress;
    const winlib::ScopeExit clear([] { currentExtraction = nullptr; });
    return ExtractArchiveEx(archive, password, target, flag, overwriteAll, errorText, nullptr, ExtractionFileCallback);
  }

  std::shared_ptr<MediaThreadState> state_;
  std::string percentText_;
  bool wrongPassword_ = false;
  bool hashMismatch_ = false;
  std::string fetchedUrl_;
};

class TGrabMedia : public MediaThread {
 public:
  TGrabMedia(std::shared_ptr<MediaThreadState> state, const MessageState& messages, IDownloads& downloads,
             GrabMediaRequest request)
      : MediaThread(std::move(state), messages), downloads_(downloads), request_(std::move(request)) {}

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
        download.maxSize = request_.maxSize;
        download.timeLimitSeconds = request_.timeLimitSeconds;
        const DownloadOutcome outcome = downloads_.DownloadFile(download, [this](int percent, std::string_view text) {
          state_->Progress(request_.progressPrefix + "\r" + std::string(text), percent);
          return !Terminated();
        });
        if (outcome.Fetched()) {
          // The scheme that decides the archive's checks is the one it finally came over.
          fetchedUrl_ = outcome.finalUrl.empty() ? url : outcome.finalUrl;
          return Publish(true);
        }
        error = outcome.error;
        if (outcome.result == DownloadResult::Cancelled || Terminated()) break;
      }
      Publish(false, error);
    });
    // A download that was given up on leaves no partial archive behind.
    if (state_->abandoned) DeleteFileA(request_.fileName.c_str());
  }

 private:
  IDownloads& downloads_;
  GrabMediaRequest request_;
};

// The extraction folders of setups that no longer run ("x<process id>-..."), left by an
// interrupted run, are removed; those of running setups are theirs.
void ClearFoldersOfEndedRuns(const std::string& parent) {
  const winlib::TStringList folders = ListSubFolders(parent, false);
  for (int n = 0; n < folders.Count(); ++n) {
    const std::string name(ExtractFileNamePart(folders[n]));
    if (name.size() < 2 || name[0] != 'x') continue;
    const DWORD process = static_cast<DWORD>(std::strtoul(name.c_str() + 1, nullptr, 10));
    if (process == 0 || process == GetCurrentProcessId()) continue;
    winlib::unique_handle running(OpenProcess(SYNCHRONIZE, FALSE, process));
    if (running ? WaitForSingleObject(running.get(), 0) == WAIT_TIMEOUT : GetLastError() != ERROR_INVALID_PARAMETER)
      continue;
    RemoveFolderTree(folders[n], 1);
  }
}

// A folder of this extraction's own below parent, with trailing backslash; '' when none could
// be made.
std::string MakeOwnFolder(const std::string& parent) {
  static std::atomic<unsigned> counter{0};
  ForceFolders(parent);
  ClearFoldersOfEndedRuns(parent);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string folder = parent + "x" + std::to_string(GetCurrentProcessId()) + "-" +
                               std::to_string(GetTickCount64()) + "-" + std::to_string(counter++);
    if (CreateDirectoryA(folder.c_str(), nullptr)) return folder + "\\";
    if (GetLastError() != ERROR_ALREADY_EXISTS) return std::string();
  }
  return std::string();
}

class TExtractMedia : public MediaThread {
 public:
  TExtractMedia(std::shared_ptr<MediaThreadState> state, const MessageState& messages, ExtractMediaRequest request)
      : MediaThread(std::move(state), messages), request_(std::move(request)) {}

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
    ForceFolders(request_.targetDir);
    // Held open from the hash check to the end of the extraction, so that nobody can write or
    // replace it in between: what is unpacked is the archive that was verified.
    winlib::unique_file held(
        CreateFileA(archive.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!request_.sha256.empty() && FileSha256(archive) != request_.sha256) {
      hashMismatch_ = true;
      held.reset();
      if (!request_.keepArchive) DeleteFileA(archive.c_str());
      return "The archive " + archive + " does not match its recorded SHA-256";
    }
    // A folder of this extraction's own: another setup unpacking a block of the same name at
    // the same time has its own too. All of it goes at the end, with what the archive held
    // outside the block's folder.
    const std::string own = MakeOwnFolder(request_.tempDir);
    if (own.empty())
      return "Cannot create an extraction folder in " + request_.tempDir + ": " +
             winlib::SystemErrorText(GetLastError());
    const winlib::ScopeExit removeOwn([&own] { RemoveFolderTree(own, 1); });
    const std::string unpacked = own + title;
    std::string error;
    if (!Extract(archive, request_.password, own, true, true, request_.progressPrefix, error)) {
      wrongPassword_ = error == kCannotOpenText;
      return error;
    }
    held.reset();
    if (!request_.copyWebBlock.empty())
      CopyFileIfChanged(archive, IncludeBackslash(request_.copyWebBlock) + std::string(ExtractFileNamePart(archive)),
                        request_.compressCopy);
    if (!request_.keepArchive) DeleteFileA(archive.c_str());
    error = PlaceListedFiles(title, unpacked);
    if (!error.empty()) return error;
    if (!MoveFolderTree(unpacked, IncludeBackslash(request_.targetDir) + title, true))
      return "The files of " + title + " could not be moved into the data folder";
    ok = true;
    return std::string();
  }

  // Every listed file of the block moved to its folder. Both ends are confined after their
  // full paths are resolved: the source to the unpacked block, the folder to the data folder.
  std::string PlaceListedFiles(const std::string& title, const std::string& unpacked) {
    std::vector<std::pair<std::string, std::string>> moves;  // lower-case source, destination
    const std::vector<std::string>& triples = request_.webMediaFiles;
    for (size_t n = 0; n + 2 < triples.size(); n += 3) {
      if (!winlib::AnsiSameText(triples[n], title)) continue;
      const std::string dir = IncludeBackslash(FullPathName(IncludeBackslash(request_.targetDir) + triples[n + 2]));
      const std::string src = FullPathName(unpacked + "\\" + triples[n + 1]);
      if (!LiesWithin(dir, request_.targetDir) || !LiesWithin(src, unpacked) || LiesWithin(unpacked, src))
        return "The listed file " + triples[n + 1] + " of " + title + " (to \"" + triples[n + 2] +
               "\") lies outside its folder";
      ForceFolders(dir);
      const std::string dest = dir + std::string(ExtractFileNamePart(src));
      SetFileAttributesA(dest.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileA(dest.c_str());
      const std::string key = winlib::AnsiLowerCase(src);
      if (GetFileAttributesA(src.c_str()) == INVALID_FILE_ATTRIBUTES)
        for (const auto& [from, to] : moves)
          if (from == key) CopyFileA(to.c_str(), src.c_str(), FALSE);
      if (!MoveFileA(src.c_str(), dest.c_str())) return "A listed file of " + title + " could not be put in place";
      moves.emplace_back(key, dest);
    }
    return std::string();
  }

  ExtractMediaRequest request_;
};

class TDirectExtractMedia : public MediaThread {
 public:
  TDirectExtractMedia(std::shared_ptr<MediaThreadState> state, const MessageState& messages,
                      DirectExtractRequest request)
      : MediaThread(std::move(state), messages), request_(std::move(request)) {}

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
  TCopyMedia(std::shared_ptr<MediaThreadState> state, const MessageState& messages, CopyMediaRequest request)
      : MediaThread(std::move(state), messages), request_(std::move(request)) {}

 protected:
  void Execute() override {
    Run([this] { Publish(CopyAll()); });
  }

 private:
  bool CopyAll() {
    state_->Progress("$IGNORE$", 0);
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
      state_->Progress("$IGNORE$", percent);
      if (Terminated()) return false;
      ForceFolders(folder);
      const std::string name(ExtractFileNamePart(file));
      state_->Progress(name + ", " + std::to_string(percent) + percentText_, percent);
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

std::shared_ptr<MediaThreadState> NewState(std::uintptr_t wakeWindow, IDialogs& dialogs) {
  auto state = std::make_shared<MediaThreadState>();
  state->ended.reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  if (!state->ended) throw winlib::RuntimeError(winlib::SystemErrorText(GetLastError()));
  state->wakeWindow = reinterpret_cast<HWND>(wakeWindow);
  state->AttachDialogs(&dialogs);
  // The queue the thread posts its wake-up message to.
  MSG msg;
  PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
  return state;
}

template <class Thread, class... Args>
std::unique_ptr<WinMediaThread> Start(std::uintptr_t wakeWindow, IDialogs& dialogs, const MessageState& messages,
                                      Args&&... args) {
  auto state = NewState(wakeWindow, dialogs);
  auto thread = std::make_unique<Thread>(state, messages, std::forward<Args>(args)...);
  thread->Start(true);
  thread.release();  // frees itself when done
  return std::make_unique<WinMediaThread>(std::move(state));
}

}  // namespace

std::unique_ptr<WinMediaThread> StartGrabMedia(IDialogs& dialogs, const MessageState& messages, IDownloads& downloads,
                                               const GrabMediaRequest& request) {
  return Start<TGrabMedia>(request.wakeWindow, dialogs, messages, downloads, request);
}
std::unique_ptr<WinMediaThread> StartExtractMedia(IDialogs& dialogs, const MessageState& messages,
                                                  const ExtractMediaRequest& request) {
  return Start<TExtractMedia>(request.wakeWindow, dialogs, messages, request);
}
std::unique_ptr<WinMediaThread> StartCopyMedia(IDialogs& dialogs, const MessageState& messages,
                                               const CopyMediaRequest& request) {
  return Start<TCopyMedia>(request.wakeWindow, dialogs, messages, request);
}
std::unique_ptr<WinMediaThread> StartDirectExtract(IDialogs& dialogs, const MessageState& messages,
                                                   const DirectExtractRequest& request) {
  return Start<TDirectExtractMedia>(request.wakeWindow, dialogs, messages, request);
}

}  // namespace pkw
