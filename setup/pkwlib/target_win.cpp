/*
 * Implements the Windows archive reader and extraction target. Win32FileSource turns the archive
 * name into a full "\\?\" path, opens it for sequential reading and serves ReadAt from one handle
 * whose position it tracks. Win32Target keeps a normalised root and builds each entry's path from
 * its segments through PathOf, which fails when the system would normalise the result differently;
 * it then creates folders and output files below the root. Win32Output owns a written handle until
 * Commit stamps the time and closes it; a destructor that still holds the handle deletes the
 * partial file. Failures are thrown as ZipError through Fail, or through FailLast, which appends
 * the system's message for the last error.
 */
#include "target_win.h"

#include <algorithm>

#include "text_win.h"
#include "zip_error.h"

namespace pkwlib {

namespace {

// Asks the system for the message of code in a buffer the system allocates, which owned frees on
// every path; when there is no message, the text is "error " followed by the number. Trailing line
// breaks and periods are trimmed so the text can end the thrown message: "Access is denied.\r\n"
// becomes "Access is denied".
std::string SystemText(DWORD code) {
  char* buffer = nullptr;
  DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
  const winlib::unique_hlocal_ptr<char> owned(buffer);
  std::string text = n ? std::string(buffer, n) : "error " + std::to_string(code);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.')) text.pop_back();
  return text;
}

[[noreturn]] void FailLast(PkwError code, const std::wstring& path, const char* what) {
  // The error is read first, before the string building below can overwrite it; the message reads
  // like "cannot open <path>: <system text>".
  DWORD error = GetLastError();
  Fail(code, std::string(what) + " " + WideToUtf8(path) + ": " + SystemText(error));
}

std::wstring FullPath(const std::wstring& path) {
  // The first call, with no buffer, answers the length including the terminator; the second
  // answers the length written without it, so the resize drops the terminator. An empty result
  // means the path could not be resolved, and callers treat that as failure.
  DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return {};
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
  full.resize(n);
  return full;
}

bool StartsWith(const std::wstring& s, std::wstring_view prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// FILETIME splits the 64-bit count into its low and high halves; FromFileTime joins them again, so
// the two round-trip.
FILETIME ToFileTime(uint64_t t) { return {static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)}; }
uint64_t FromFileTime(const FILETIME& t) { return static_cast<uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime; }

// Holds a handle opened by CreateOutput together with its "\\?\" path, so that an abandoned or
// failed file can be deleted.
class Win32Output : public OutputFile {
 public:
  Win32Output(HANDLE file, std::wstring path) : file_(file), path_(std::move(path)) {}
  ~Win32Output() override {
    // A handle still held means Commit never succeeded, for example because Write threw; it is
    // closed first, since a file opened without delete sharing cannot be removed while it is open.
    if (!file_) return;
    file_.reset();  // a file never committed is not kept
    DeleteFileW(path_.c_str());
  }
  void Write(const void* data, size_t n) override {
    const auto* p = static_cast<const uint8_t*>(data);
    while (n > 0) {
      // WriteFile takes a DWORD count, so data goes out in pieces of at most 1 GiB: 3 GiB is three
      // calls. A short write counts as a failure.
      DWORD chunk = static_cast<DWORD>(std::min<size_t>(n, 1u << 30)), written = 0;
      if (!WriteFile(file_.get(), p, chunk, &written, nullptr) || written != chunk) FailWith(GetLastError());
      p += chunk;
      n -= chunk;
    }
  }
  void Commit(uint64_t modifiedUtc) override {
    FILETIME ft = ToFileTime(modifiedUtc);
    SetFileTime(file_.get(), nullptr, nullptr, &ft);  // a file without its time is still the right file
    // release empties file_, so the destructor neither closes the handle again nor deletes a
    // committed file; a close that fails fails the write, and the file is removed here instead.
    if (!CloseHandle(file_.release())) {
      DWORD error = GetLastError();
      DeleteFileW(path_.c_str());
      FailWith(error);
    }
  }

 private:
  [[noreturn]] void FailWith(DWORD error) {
    // A zero code would make the message report success, so ERROR_WRITE_FAULT takes its place, as
    // for a short write with no error set.
    SetLastError(error ? error : ERROR_WRITE_FAULT);
    FailLast(kPkwWriteFailed, path_, "cannot write");
  }

  // Empty once Commit has closed the handle; the destructor reads that as a file to keep.
  winlib::unique_file file_;
  std::wstring path_;
};

}  // namespace

std::wstring LongPath(const std::wstring& fullPath) {
  // A prefixed path passes unchanged; "\\server\share\x" becomes "\\?\UNC\server\share\x" and
  // "C:\x" becomes "\\?\C:\x". The input must already be full, because the prefix turns off the
  // system's handling of "." and "..".
  if (StartsWith(fullPath, L"\\\\?\\")) return fullPath;
  if (StartsWith(fullPath, L"\\\\")) return L"\\\\?\\UNC\\" + fullPath.substr(2);
  return L"\\\\?\\" + fullPath;
}

// ---- archive ------------------------------------------------------------------------------

Win32FileSource::Win32FileSource(const std::wstring& path) {
  std::wstring full = FullPath(path);
  // An empty name and one the system cannot resolve both count as no archive.
  if (path.empty() || full.empty()) Fail(kPkwArchiveNotFound, "no archive name");
  const std::wstring name = LongPath(full);
  DWORD attrs = GetFileAttributesW(name.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    // Errors meaning the name leads nowhere become kPkwArchiveNotFound; any other error, such as
    // denied access, stays a read failure that carries the system's text.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME ||
        error == ERROR_BAD_NETPATH || error == ERROR_BAD_PATHNAME || error == ERROR_INVALID_DRIVE)
      Fail(kPkwArchiveNotFound, "archive not found: " + WideToUtf8(path));
    // FailLast reads the last error again, so it is set back to the code read above.
    SetLastError(error);
    FailLast(kPkwReadFailed, path, "cannot read");
  }
  if (attrs & FILE_ATTRIBUTE_DIRECTORY) Fail(kPkwArchiveNotFound, "archive is a folder: " + WideToUtf8(path));
  // Only read sharing is granted, so others may read the archive while it is open but not write
  // it.
  file_.reset(::CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file_) FailLast(kPkwReadFailed, path, "cannot open");
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file_.get(), &size)) FailLast(kPkwReadFailed, path, "cannot read");
  size_ = static_cast<uint64_t>(size.QuadPart);
}

// Answers the bytes read, fewer than n only at the end of the file. It loops because one ReadFile
// takes at most 1 GiB and may return less. With size_ 100, offset 90 and n 20, the call answers
// 10.
size_t Win32FileSource::ReadAt(uint64_t offset, void* buffer, size_t n) {
  size_t total = 0;
  auto* p = static_cast<uint8_t*>(buffer);
  while (total < n && offset + total < size_) {
    // Read at the handle's own position, moved only where a read does not follow the last one:
    // a read given its offset in an OVERLAPPED costs Wine a server call for its completion.
    const uint64_t at = offset + total;
    // No seek when this read follows the last one. A fresh handle starts at 0, so 4096 bytes at 0
    // and then 4096 bytes at 4096 never seek.
    if (at != position_) {
      LARGE_INTEGER to{};
      to.QuadPart = static_cast<LONGLONG>(at);
      if (!SetFilePointerEx(file_.get(), to, nullptr, FILE_BEGIN))
        Fail(kPkwReadFailed, "cannot read the archive: " + SystemText(GetLastError()));
      position_ = at;
    }
    DWORD got = 0, want = static_cast<DWORD>(std::min<size_t>(n - total, 1u << 30));
    if (!ReadFile(file_.get(), p + total, want, &got, nullptr)) {
      // After a failed read the handle's position is unknown, so the next read seeks first.
      position_ = kUnknownPosition;
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      Fail(kPkwReadFailed, "cannot read the archive: " + SystemText(GetLastError()));
    }
    position_ += got;
    // A read of zero bytes ends the loop, which would otherwise retry the same position without
    // end.
    if (got == 0) break;
    total += got;
  }
  return total;
}

// ---- target -------------------------------------------------------------------------------

Win32Target::Win32Target(const std::wstring& root) {
  // A root containing "*" or "?" is refused before any normalising.
  if (root.empty() || root.find_first_of(L"*?") != std::wstring::npos)
    Fail(kPkwIllegalPath, "illegal target folder \"" + WideToUtf8(root) + "\"");
  std::wstring full = FullPath(root);
  // Device-namespace paths ("\\.\") are refused as roots.
  if (full.empty() || StartsWith(full, L"\\\\.\\"))
    Fail(kPkwIllegalPath, "illegal target folder \"" + WideToUtf8(root) + "\"");
  // No trailing backslash, except for a drive's root ("C:\\").
  while (full.size() > 3 && full.back() == L'\\') full.pop_back();
  // Every built path starts from root_; LongPath adds the "\\?\" prefix only where a path is
  // handed to the system.
  root_ = full;
}

void Win32Target::MakeRoot() {
  // Creating the drive or share part fails harmlessly; what counts is that the whole path is
  // a folder at the end.
  for (size_t i = root_.find(L'\\'); i != std::wstring::npos; i = root_.find(L'\\', i + 1))
    if (i > 0) CreateDirectoryW(LongPath(root_.substr(0, i)).c_str(), nullptr);
  if (!CreateDirectoryW(LongPath(root_).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
    FailLast(kPkwWriteFailed, root_, "cannot make the folder");
  // Catches a root that already exists as a file, since CreateDirectoryW answers
  // ERROR_ALREADY_EXISTS for that too.
  DWORD attrs = GetFileAttributesW(LongPath(root_).c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_DIRECTORY))
    Fail(kPkwWriteFailed, "target is not a folder: " + WideToUtf8(root_));
}

// Joins the first count segments under root_, adding a backslash unless the path already ends in
// one, as the drive root "C:\" does. A count below segments.size() names a parent folder, which is
// how MakeFolder builds its chain.
std::wstring Win32Target::PathOf(const std::vector<std::string>& segments, size_t count) const {
  std::wstring path = root_;
  for (size_t i = 0; i < count; ++i) {
    if (path.back() != L'\\') path += L'\\';
    path += Utf8ToWide(segments[i]);
  }
  // Segments are checked already; this catches whatever the system would still read
  // differently (a device it knows, a name it shortens).
  if (!StartsWith(path, L"\\\\?\\") && FullPath(path) != path)
    Fail(kPkwUnsafeName, "path leaves the target folder: " + WideToUtf8(path));
  return path;
}

void Win32Target::MakeFolder(const std::vector<std::string>& segments) {
  // Walks downward, so each parent exists before its child: for {"a","b"} it handles root\a, then
  // root\a\b. Paths already in folders_ are skipped, which saves system calls for entries that
  // share a folder; a folder is therefore checked for links only the first time.
  for (size_t count = 1; count <= segments.size(); ++count) {
    std::wstring path = PathOf(segments, count);
    if (folders_.count(path)) continue;
    const std::wstring name = LongPath(path);
    DWORD attrs = GetFileAttributesW(name.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES) {
      if (!CreateDirectoryW(name.c_str(), nullptr)) FailLast(kPkwWriteFailed, path, "cannot make the folder");
    } else if (!(attrs & FILE_ATTRIBUTE_DIRECTORY)) {
      Fail(kPkwWriteFailed, "a file is in the way of folder " + WideToUtf8(path));
    } else if (attrs & FILE_ATTRIBUTE_REPARSE_POINT) {
      Fail(kPkwUnsafeName, "folder is a link that may lead out of the target: " + WideToUtf8(path));
    }
    // Recorded only once it is known to be a plain folder, whether made or found.
    folders_.insert(std::move(path));
  }
}

std::optional<ExistingFile> Win32Target::FindFile(const std::vector<std::string>& segments) {
  std::wstring path = PathOf(segments, segments.size());
  WIN32_FILE_ATTRIBUTE_DATA data{};
  // Any failure to read the attributes, not only absence, answers no existing file.
  if (!GetFileAttributesExW(LongPath(path).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
    Fail(kPkwUnsafeName, "file is a link that may lead out of the target: " + WideToUtf8(path));
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
    Fail(kPkwWriteFailed, "a folder is in the way of " + WideToUtf8(path));
  // The size joins its two 32-bit halves.
  return ExistingFile{static_cast<uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow,
                      FromFileTime(data.ftLastWriteTime)};
}

std::unique_ptr<OutputFile> Win32Target::CreateOutput(const std::vector<std::string>& segments) {
  const std::wstring name = LongPath(PathOf(segments, segments.size()));
  auto open = [&](DWORD disposition) {
    // No sharing is granted, so nothing else can open the file while it is being written.
    return ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, disposition,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  };
  auto create = [&] { return open(CREATE_ALWAYS); };
  // A new file where there is none: replacing truncates, and after a truncation some file
  // systems (ext4 under Wine) write the data out at close, which makes the extraction and the
  // later removal of a support folder many times slower.
  HANDLE file = open(CREATE_NEW);
  // Only an existing file falls back to CREATE_ALWAYS, which replaces it.
  if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) file = create();
  // Only reached when replacing was agreed: a read-only copy must not stop it.
  if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
    // A read-only file refuses replacement with access denied, so the bit is cleared and creation
    // is tried once more; otherwise the error is set back to access denied, so the message reports
    // the first cause.
    DWORD attrs = GetFileAttributesW(name.c_str());
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY) &&
        SetFileAttributesW(name.c_str(), attrs & ~FILE_ATTRIBUTE_READONLY))
      file = create();
    else
      SetLastError(ERROR_ACCESS_DENIED);
  }
  if (file == INVALID_HANDLE_VALUE) FailLast(kPkwWriteFailed, name, "cannot create");
  // The output now owns the handle and deletes the file unless it is committed.
  return std::make_unique<Win32Output>(file, name);
}

}  // namespace pkwlib
