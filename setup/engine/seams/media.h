#pragma once
// Web media as the engine reaches it: the media threads that download, check, extract and copy
// media blocks, the folder moves they share with the web media driver, the watchdogs of a
// cancelled thread and the retry questions asked after a failure. The engine decides what to
// fetch, when to retry and what to report; the setup program runs the threads and shows the
// dialogs, and the tests answer from queues.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pkw {

// Downloads the archive from the first URL that answers (TGrabMedia).
struct GrabMediaRequest {
  std::vector<std::string> urls;
  std::string fileName;
  std::string proxyServer;
  std::string proxyPort;
  std::string proxyUser;
  std::string proxyPassword;
  bool resume = true;
  std::string progressPrefix;  // shown before each progress text, with a carriage return between
  std::uintptr_t wakeWindow = 0;
  // The archive's size as the builder recorded it (0: none recorded): a download past it fails.
  uint64_t maxSize = 0;
  // What a silent run gives one download in all (0: no limit).
  unsigned timeLimitSeconds = 0;
};

// Checks and unpacks a block's archive into the data folder and puts its listed files in place
// (TExtractMedia).
struct ExtractMediaRequest {
  std::string archive;
  std::string targetDir;  // the data folder
  std::string tempDir;    // the temporary extraction folder, with trailing backslash
  bool keepArchive = false;
  std::string password;
  // Lower-case hexadecimal SHA-256 the archive must have; '' checks nothing.
  std::string sha256;
  // The script's WebMediaFiles: block, file inside the block, folder; repeated.
  std::vector<std::string> webMediaFiles;
  std::string copyWebBlock;   // the variable COPYWEBLOCK: a folder that keeps a copy of the archive
  bool compressCopy = false;  // QARN_COMPRESS_INSTALLER_CACHE: that folder compressed
  std::string progressPrefix;
  std::uintptr_t wakeWindow = 0;
};

// Copies the local media of the "OFFLINE\" block into the data folder (TCopyMedia).
struct CopyMediaRequest {
  bool compress = false;
  std::uintptr_t wakeWindow = 0;
  std::string sourceDir;
  std::string targetDir;
  std::string copyWebBlock;
  std::string setupFile;  // the long form of SFXPATH\SFXFILE, copied beside COPYWEBLOCK's archives
};

// Unpacks an archive for "Extract 7Zip Archive" (TDirectExtractMedia).
struct DirectExtractRequest {
  std::string archive;
  std::string targetDir;
  std::string password;
  bool flag = true;  // keep the archive's folders
  bool overwriteAll = true;
  std::uintptr_t wakeWindow = 0;
};

// One running media thread. Its outputs are read only once Done().
class IMediaThread {
 public:
  virtual ~IMediaThread() = default;
  // What a silent run blocks on until the thread has ended.
  virtual std::uintptr_t Worker() const = 0;
  virtual bool Done() const = 0;
  // Asks the thread to stop at its next progress report.
  virtual void Terminate() = 0;
  virtual bool Result() const = 0;
  // Extraction: the archive's password was wrong.
  virtual bool WrongPassword() const = 0;
  // Extraction: the archive did not match its recorded SHA-256 (it has been deleted unless kept).
  virtual bool HashMismatch() const = 0;
  // Why the thread failed, for the log and "Extract 7Zip Archive"; '' on success.
  virtual std::string ErrorText() const = 0;
  // The URL the download came from ('' when none answered).
  virtual std::string FetchedUrl() const = 0;
};

// The watchdog that belongs to each kind of thread.
enum class MediaWatchdog { Extraction, Download, Copy };

struct ProxySettings {
  std::string server;
  std::string port;
  std::string user;
  std::string password;
};

class IMedia {
 public:
  virtual ~IMedia() = default;
  virtual std::unique_ptr<IMediaThread> StartGrabMedia(const GrabMediaRequest& request) = 0;
  virtual std::unique_ptr<IMediaThread> StartExtractMedia(const ExtractMediaRequest& request) = 0;
  virtual std::unique_ptr<IMediaThread> StartCopyMedia(const CopyMediaRequest& request) = 0;
  virtual std::unique_ptr<IMediaThread> StartDirectExtract(const DirectExtractRequest& request) = 0;

  // After a cancel the thread's watchdog ends a thread that has not stopped on its own in time:
  // its done flag is set and the thread is left to end by itself.
  virtual void EnableWatchdog(MediaWatchdog watchdog, IMediaThread& thread) = 0;
  virtual void DisableWatchdog(MediaWatchdog watchdog) = 0;

  // Whether downloads still go through the system's URL functions (false once they were found
  // missing).
  virtual bool SystemDownloadAvailable() = 0;

  // Every file below source moved (or copied, overwriting) into the same place below target;
  // a moved source is removed afterwards. False at the first failure.
  virtual bool MoveFolderTree(std::string_view source, std::string_view target, bool move) = 0;
  // The folder's subfolders (names only), in the order the system lists them.
  virtual std::vector<std::string> Subfolders(std::string_view folder) = 0;

  // The retry questions, owned by the dialog window on screen. False: give up.
  // After a failed download through the fallback client; the proxy values shown and taken back.
  virtual bool AskRetryWithProxy(std::uintptr_t owner, ProxySettings& proxy) = 0;
  // After a failed download through the system's functions; resume: continue the broken
  // download (true) or fetch a new copy.
  virtual bool AskRetryDownload(std::uintptr_t owner, bool& resume) = 0;
  // After a failed extraction; freshCopy: download the data again (true) or extract again.
  virtual bool AskRetryExtract(std::uintptr_t owner, bool& freshCopy) = 0;
};

}  // namespace pkw
