/*
 * Makes a web media block's files available in the setup data folder. PrepareWebMedia checks the
 * block name, moves to the revision's engine cache folder in web mode, and then repeats a fresh
 * BlockFetch until one reports the block ready. A BlockFetch treats a folder holding the revision
 * stamp file as complete. Otherwise it copies the offline block, or takes a local archive or
 * downloads one, then extracts it with an optional SHA-256 check and writes the stamp last. Each
 * slow step runs on a media thread that WaitForMediaThread pumps and may cancel. Failures throw an
 * Exception with a message text, and a fresh copy asked for after a failed extraction restarts the
 * loop.
 */
#include "install/web_media.h"

#include <cstdint>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "core/errors.h"
#include "core/path_text.h"
#include "core/variables.h"
#include "install/installed_state.h"
#include "messages/messages.h"

namespace pkw {

namespace {

// Wrong-password extractions are tried at most ten times in all, the first one included.
constexpr int kWrongPasswordAttempts = 10;
// Compared exactly, case included, with the trailing backslash.
constexpr std::string_view kOfflineBlock = "OFFLINE\\";
// An unattended run never waits for ever on a download that hardly moves.
constexpr unsigned kSilentDownloadLimitSeconds = 2 * 60 * 60;

// Throwing means no caller continues past a failed step.
[[noreturn]] void FailWith(const MessageState& messages, int message) { throw Exception(messages.Text(message)); }

void MakeCacheFolder(const EngineState& state, IFiles& system, const std::string& folder) {
  // Missing parent folders are created first; compression then follows the installer cache
  // setting.
  system.ForceFolders(folder);
  system.CompressPath(folder, CompressInstallerCache(state));
}

bool IsPlainHttp(std::string_view url) { return winlib::AsciiSameText(url.substr(0, 7), "http://"); }

std::string CompilerVariable(const ScriptModel& script, const std::string& name) {
  const winlib::TStringList& pairs = script.CompilerVariables;
  // Pairs are scanned as name, value; the first case-insensitive match wins, and a lone last name
  // is never matched.
  for (int n = 0; n + 1 < pairs.Count(); n += 2)
    if (winlib::AsciiSameText(pairs[n], name)) return pairs[n + 1];
  return std::string();
}

std::string RecordedSha256(const ScriptModel& script, std::string_view block) {
  // The recorded hash is passed on in lowercase; an absent one stays ''.
  return winlib::AnsiLowerCase(CompilerVariable(script, BlockSha256VariableName(block)));
}

// 0 when none is recorded (or what is recorded is no size).
uint64_t RecordedSize(const ScriptModel& script, std::string_view block) {
  const std::string text = CompilerVariable(script, BlockSizeVariableName(block));
  uint64_t size = 0;
  for (char c : text) {
    // The check before each multiply keeps size * 10 + 9 within 64 bits. Any non-digit, as in
    // "12a", makes the whole size 0, and an empty text also gives 0.
    if (c < '0' || c > '9' || size > (UINT64_MAX - 9) / 10) return 0;
    size = size * 10 + static_cast<uint64_t>(c - '0');
  }
  return size;
}

// Media mode 2: the data folder is the engine cache of this revision for the current ALLUSERS;
// blocks placed earlier in another data folder are moved over first.
void EnterCacheDataFolder(IHost& host, EngineState& state) {
  IFiles& system = host.Files();
  SetupPaths& paths = state.paths;
  const std::string folder = CacheFolderOf(
      GetEngineCacheRoot(host.SystemProbes(), TextToBool(GetVariable(state, "ALLUSERS"))), state.product.RevisionCode);
  // Without a well-formed revision code the data folder would be the cache root itself.
  if (folder.empty()) FailWith(state.messages, kMessageCopyFailed);
  // The cache folder serves as both the data folder and the media root.
  paths.SetupDataDir = paths.MediaRootDir = folder;
  // On first use there is nothing earlier to move, so the folder is only remembered.
  if (paths.LastDataDir.empty()) {
    paths.LastDataDir = folder;
    return;
  }
  // The same folder, compared without regard to case, needs no move.
  if (winlib::AnsiSameText(paths.LastDataDir, folder)) return;
  MakeCacheFolder(state, system, folder);
  const std::vector<std::string> subfolders = host.Media().Subfolders(paths.LastDataDir);
  for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it)
    host.Media().MoveFolderTree(paths.LastDataDir + *it, folder + *it, true);
  paths.LastDataDir = folder;
}

class BlockFetch {
 public:
  // The block ends in a backslash, so folder_ does too, and the stamp file sits directly inside
  // it.
  BlockFetch(IHost& host, EngineState& state, std::string_view block, WebMediaSettings& settings)
      : host_(host),
        state_(state),
        system_(host.Files()),
        block_(block),
        title_(ExcludeBackslash(block)),
        folder_(state_.paths.SetupDataDir + std::string(block)),
        settings_(settings) {}

  enum class Outcome { Ready, FetchAgain };

  Outcome Acquire() {
    // An uninstall needs no media, so the block counts as ready without fetching.
    if (TextToBool(GetVariable(state_, "REMOVE"))) return Outcome::Ready;  // an uninstall needs no media
    if (system_.FolderExists(folder_)) {
      // The stamp is written only after a complete copy or extraction, so a folder without it is
      // treated as partial.
      if (host_.Files().FileExists(Stamp())) return Outcome::Ready;
      system_.RemoveFolderTree(folder_);  // left by an interrupted earlier fetch
    }
    if (block_ == kOfflineBlock) {
      CopyOfflineBlock();
      return Outcome::Ready;
    }
    const std::string local = LocalArchive();
    std::string fetchedUrl;
    // Marked only when a download is about to continue an archive file already on disk.
    resumedPartial_ = local.empty() && settings_.resume && host_.Files().FileExists(settings_.archivePath);
    if (local.empty()) fetchedUrl = Download();
    const std::string archive = local.empty() ? settings_.archivePath : local;
    // A local archive is kept after extraction and passes without a recorded hash; only a
    // downloaded plain-http archive must have one.
    if (Extract(archive, !local.empty(), ExpectedSha256(archive, fetchedUrl, !local.empty())) == Outcome::FetchAgain)
      return Outcome::FetchAgain;
    PlaceStamp();
    return Outcome::Ready;
  }

 private:
  // Named after the revision code, so a block left by another revision lacks this stamp and is
  // fetched again.
  std::string Stamp() const { return folder_ + state_.product.RevisionCode; }
  std::uintptr_t Owner() { return host_.Dialogs().ActiveWindowHandle(); }
  [[noreturn]] void Fail(int message) const { FailWith(state_.messages, message); }

  void PlaceStamp() {
    MakeCacheFolder(state_, system_, folder_);
    // An empty file; only its existence is checked.
    system_.WriteLines(Stamp(), winlib::TStringList());
  }

  void CopyOfflineBlock() {
    MakeCacheFolder(state_, system_, folder_);
    CopyMediaRequest request;
    request.compress = CompressInstallerCache(state_);
    request.wakeWindow = Owner();
    request.sourceDir = state_.paths.LocalDataDir;
    request.targetDir = state_.paths.SetupDataDir;
    request.copyWebBlock = GetVariable(state_, "COPYWEBLOCK");
    // The setup file path is resolved only when COPYWEBLOCK is set.
    if (!request.copyWebBlock.empty())
      request.setupFile =
          ExpandLongPathName(IncludeBackslash(GetVariable(state_, "SFXPATH")) + GetVariable(state_, "SFXFILE"),
                             [this](std::string_view path) { return host_.Files().FoundName(path); });
    const auto thread = host_.Media().StartCopyMedia(request);
    // A cancelled copy ends as a copy failure.
    if (WaitForMediaThread(host_, state_.run.SilentMode, *thread, MediaWatchdog::Copy)) Fail(kMessageCopyFailed);
    if (!thread->Result()) {
      LogFailure(thread->ErrorText());
      // The partial folder is removed before failing, so no half-copied block remains.
      system_.RemoveFolderTree(folder_);
      Fail(kMessageCopyFailed);
    }
    PlaceStamp();
  }

  // The block's archive beside the setup program, unless the user rejected it in this run.
  std::string LocalArchive() {
    // SFXPATH is preferred, with EXEDIR used when it is empty.
    std::string dir = GetVariable(state_, "SFXPATH");
    if (dir.empty()) dir = GetVariable(state_, "EXEDIR");
    const std::string_view name = ExtractFileNamePart(settings_.archivePath);
    // An archive path without a file name means no local archive can be looked for.
    if (name.empty()) return std::string();
    const std::string path = IncludeBackslash(dir) + std::string(name);
    // Rejected paths are held in uppercase, as Extract adds them, so the lookup ignores case.
    if (!host_.Files().FileExists(path) || state_.run.RejectedLocalArchives.IndexOf(winlib::AnsiUpperCase(path)) >= 0)
      return std::string();
    return path;
  }

  // Downloads the archive, asking the user after each failure; the URL it came from.
  std::string Download() {
    // The loop ends only by returning the fetched URL or by throwing.
    for (;;) {
      GrabMediaRequest request;
      request.urls = settings_.urls;
      request.fileName = settings_.archivePath;
      request.proxyServer = settings_.proxy.server;
      request.proxyPort = settings_.proxy.port;
      request.proxyUser = settings_.proxy.user;
      request.proxyPassword = settings_.proxy.password;
      request.resume = settings_.resume;
      request.progressPrefix = state_.messages.Text(kMessageDownloading) + title_;
      request.wakeWindow = Owner();
      request.maxSize = RecordedSize(state_.script, block_);
      // Interactive runs get 0; silent runs are limited to two hours.
      request.timeLimitSeconds = state_.run.SilentMode ? kSilentDownloadLimitSeconds : 0;
      const auto thread = host_.Media().StartGrabMedia(request);
      if (WaitForMediaThread(host_, state_.run.SilentMode, *thread, MediaWatchdog::Download))
        Fail(kMessageDownloadFailed);
      if (thread->Result()) return thread->FetchedUrl();
      LogFailure(thread->ErrorText());
      if (state_.run.SilentMode) Fail(kMessageDownloadFailed);
      // The question asked depends on the system download: with it, retry with a resume choice;
      // without it, retry with new proxy settings.
      if (host_.Media().SystemDownloadAvailable()) {
        bool resume = settings_.resume;
        if (!host_.Media().AskRetryDownload(Owner(), resume)) Fail(kMessageDownloadFailed);
        settings_.resume = resume;
      } else {
        ProxySettings proxy = settings_.proxy;
        if (!host_.Media().AskRetryWithProxy(Owner(), proxy)) Fail(kMessageDownloadFailed);
        settings_.proxy = proxy;
      }
    }
  }

  // What the archive must hash to. Code fetched over plain http is never unpacked unchecked:
  // without a recorded hash such an archive is deleted and refused.
  std::string ExpectedSha256(const std::string& archive, const std::string& fetchedUrl, bool local) {
    std::string sha256 = RecordedSha256(state_.script, block_);
    // Local archives and URLs other than plain http pass without a recorded hash.
    if (sha256.empty() && !local && IsPlainHttp(fetchedUrl)) {
      LogFailure("No SHA-256 is recorded for web media block " + title_ +
                 ": its archive, fetched over http, is refused");
      system_.RemoveFile(archive);
      Fail(kMessageExtractFailed);
    }
    return sha256;
  }

  Outcome Extract(const std::string& archive, bool local, const std::string& sha256) {
    // Extraction works in a "qarn\" folder under the host's temp folder.
    const std::string tempDir = IncludeBackslash(host_.TempDir()) + "qarn\\";
    MakeCacheFolder(state_, system_, folder_);
    MakeCacheFolder(state_, system_, tempDir);
    // The attempt counter grows only on wrong-password failures.
    for (int attempts = 0;;) {
      ExtractMediaRequest request;
      request.archive = archive;
      request.targetDir = state_.paths.SetupDataDir;
      request.tempDir = tempDir;
      request.keepArchive = local;
      request.password = settings_.password;
      request.sha256 = sha256;
      for (int n = 0; n < state_.script.WebMediaFiles.Count(); ++n)
        request.webMediaFiles.push_back(state_.script.WebMediaFiles[n]);
      request.copyWebBlock = GetVariable(state_, "COPYWEBLOCK");
      request.compressCopy = CompressInstallerCache(state_);
      request.progressPrefix = state_.messages.Text(kMessageExtracting) + title_;
      request.wakeWindow = Owner();
      const auto thread = host_.Media().StartExtractMedia(request);
      const bool cancelled = WaitForMediaThread(host_, state_.run.SilentMode, *thread, MediaWatchdog::Extraction);
      if (!cancelled && thread->Result()) return Outcome::Ready;
      // Partial output is removed before any retry or failure.
      system_.RemoveFolderTree(folder_);
      if (thread->HashMismatch())
        LogFailure("The archive of web media block " + title_ + " does not match its recorded SHA-256 and is refused");
      else
        LogFailure(thread->ErrorText());
      // A wrong password retries with the same settings until ten extractions have failed in
      // total.
      if (!cancelled && thread->WrongPassword() && ++attempts < kWrongPasswordAttempts) continue;
      // A resumed download may have continued a stale partial archive: unattended, it is
      // fetched once more from the start before the run gives up.
      if (!cancelled && state_.run.SilentMode && resumedPartial_ && !thread->WrongPassword()) {
        // The stale archive is deleted and resume switched off, so the next fetch starts from byte
        // zero.
        system_.RemoveFile(archive);
        settings_.resume = false;
        return Outcome::FetchAgain;
      }
      // Cancelled or unattended runs get no retry question.
      if (cancelled || state_.run.SilentMode) Fail(kMessageExtractFailed);
      bool freshCopy = true;
      if (!host_.Media().AskRetryExtract(Owner(), freshCopy)) Fail(kMessageExtractFailed);
      // The user chose to extract the same archive again.
      if (!freshCopy) continue;
      if (local)
        state_.run.RejectedLocalArchives.Add(winlib::AnsiUpperCase(archive));
      else
        system_.RemoveFile(archive);
      // The refetch starts a new download rather than continuing the old file.
      settings_.resume = false;
      return Outcome::FetchAgain;
    }
  }

  void LogFailure(const std::string& reason) {
    // Empty reasons are not logged.
    if (!reason.empty()) host_.Log("    " + reason);
  }

  IHost& host_;
  EngineState& state_;
  IFiles& system_;
  std::string block_;
  std::string title_;
  std::string folder_;
  WebMediaSettings& settings_;
  bool resumedPartial_ = false;  // the download continued an archive left by an earlier run
};

}  // namespace

bool IsBlockName(std::string_view block) {
  // A block name needs at least one character before its trailing backslash, so "\" alone is
  // refused.
  if (block.size() < 2 || block.back() != '\\') return false;
  const std::string_view name = block.substr(0, block.size() - 1);
  // Windows drops trailing dots and blanks: ".. " would name the parent.
  return name.back() != '.' && name.back() != ' ' && name.find('\\') == std::string_view::npos &&
         name.find(':') == name.npos && IsLegalFileName(name);
}

std::string BlockSha256VariableName(std::string_view block) {
  // "Data\" gives "WEBMEDIASHA256_DATA".
  return "WEBMEDIASHA256_" + winlib::AnsiUpperCase(ExcludeBackslash(block));
}

std::string BlockSizeVariableName(std::string_view block) {
  return "WEBMEDIASIZE_" + winlib::AnsiUpperCase(ExcludeBackslash(block));
}

bool WaitForMediaThread(IHost& host, bool silent, IMediaThread& thread, std::optional<MediaWatchdog> watchdog) {
  bool cancelled = false;
  // The host keeps pumping until the worker finishes, even after a cancel.
  while (!thread.Done()) {
    WaitOrPump(host, silent, thread.Worker());
    // Only the first cancel request terminates the thread and arms the watchdog.
    if (!cancelled && host.Dialogs().CancelRequested()) {
      cancelled = true;
      thread.Terminate();
      if (watchdog) host.Media().EnableWatchdog(*watchdog, thread);
    }
  }
  // The watchdog is disarmed only if this wait armed it.
  if (watchdog && cancelled) host.Media().DisableWatchdog(*watchdog);
  return cancelled;
}

bool PrepareWebMedia(IHost& host, EngineState& state, std::string_view block, WebMediaSettings& settings) {
  if (!IsBlockName(block)) throw Exception("\"" + std::string(block) + "\" is not the name of a web media block");
  // The busy state lasts across all fetch attempts of this block.
  const auto busy = WorkerBusyScope(host.Dialogs());
  // A fresh copy chosen after a failed extraction starts over with the same block.
  for (;;) {
    // The cache data folder is entered again on each pass.
    if (state.script.MediaMode == Media::Web) EnterCacheDataFolder(host, state);
    if (BlockFetch(host, state, block, settings).Acquire() == BlockFetch::Outcome::Ready) return true;
  }
}

std::string FindWebMediaPassword(const ScriptModel& script, std::string_view name) {
  const winlib::TStringList& pairs = script.WebMediaPasswords;
  // The first case-insensitive name match wins; '' when none matches.
  for (int n = 0; n + 1 < pairs.Count(); n += 2)
    if (winlib::AnsiSameText(pairs[n], name)) return pairs[n + 1];
  return std::string();
}

std::string UnscramblePassword(std::string_view stored) {
  std::string digits(stored);
  // Each character is XORed with its index modulo 256.
  for (size_t n = 0; n < digits.size(); ++n) digits[n] = static_cast<char>(digits[n] ^ static_cast<char>(n & 0xFF));
  auto value = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
  };
  std::string password;
  // Pairs are read as hex with the second character as the high nibble: "14" gives byte 0x41. A
  // lone last character is dropped, and a non-hex character counts as 0.
  for (size_t n = 0; n + 1 < digits.size(); n += 2)
    password += static_cast<char>(value(digits[n + 1]) * 16 + value(digits[n]));
  return password;
}

}  // namespace pkw
