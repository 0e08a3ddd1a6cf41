#include "system/files_win.h"

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/path_text.h"
#include "system/file_utils_win.h"
#include "win32/file_io.h"
#include "portable/scope_exit.h"
#include "win32/handle.h"

namespace pkw {

namespace {

// The absolute form of a path that names its drive and folder in full ("C:\..." or
// "\\server\share\..."), without trailing backslash; '' for anything else.
std::string FullPathOf(std::string_view path) {
  const bool drive = path.size() >= 3 && path[1] == ':' && path[2] == '\\';
  const bool share = path.size() >= 2 && path[0] == '\\' && path[1] == '\\';
  if (!drive && !share) return std::string();
  char full[MAX_PATH * 4];
  const DWORD n = GetFullPathNameA(std::string(path).c_str(), sizeof full, full, nullptr);
  if (n == 0 || n >= sizeof full) return std::string();
  std::string result(full, n);
  while (result.size() > 3 && result.back() == '\\') result.pop_back();
  return result;
}

DWORD AttributesOf(std::string_view path) { return GetFileAttributesA(std::string(path).c_str()); }

bool IsReparsePoint(std::string_view path) {
  const DWORD attributes = AttributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// The file holding exactly the bytes from its start, flushed.
bool Rewrite(HANDLE file, std::string_view bytes) {
  if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
  return winlib::WriteAll(file, bytes) && SetEndOfFile(file) && FlushFileBuffers(file);
}

// Every byte of an open file from its start.
std::optional<std::string> ReadWhole(HANDLE file) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size) || size.QuadPart < 0 || static_cast<uint64_t>(size.QuadPart) > SIZE_MAX / 2)
    return std::nullopt;
  std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
  if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return std::nullopt;
  if (!bytes.empty() && !winlib::ReadExactly(file, bytes.data(), bytes.size())) return std::nullopt;
  return bytes;
}

// A copy of the old bytes in the temporary folder while the file is rewritten; '' when none
// could be made.
std::string SaveBackup(std::string_view bytes) {
  char folder[MAX_PATH] = {}, backup[MAX_PATH] = {};
  const DWORD n = GetTempPathA(MAX_PATH, folder);
  if (n == 0 || n >= MAX_PATH || !GetTempFileNameA(folder, "pkw", 0, backup)) return std::string();
  if (WriteFileBytes(backup, bytes)) return backup;
  DeleteFileA(backup);
  return std::string();
}

}  // namespace

// ---- The file statements' questions ----

bool WinFiles::ListFolder(std::string_view pattern, std::vector<FolderEntry>& entries) {
  WIN32_FIND_DATAA data;
  winlib::unique_find find(FindFirstFileA(std::string(pattern).c_str(), &data));
  if (!find) return GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    const std::string name = data.cFileName;
    if (name == "." || name == "..") continue;
    entries.push_back({name, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                       (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0});
  } while (FindNextFileA(find.get(), &data));
  return true;
}

bool WinFiles::FileExists(std::string_view path) {
  const DWORD attributes = GetFileAttributesA(std::string(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool WinFiles::FolderExists(std::string_view path) { return pkw::FolderExists(path); }

bool WinFiles::DeleteFileNormal(std::string_view path) {
  const std::string file(path);
  const DWORD attributes = GetFileAttributesA(file.c_str());
  // A link to a file is never deleted: under Wine that deletes its target.
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
    return false;
  SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
  return DeleteFileA(file.c_str()) != 0;
}

bool WinFiles::RemoveFolder(std::string_view path) {
  const std::string folder(path);
  const DWORD attributes = GetFileAttributesA(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return false;
  return RemoveDirectoryA(folder.c_str()) != 0;
}

FolderFacts WinFiles::FactsOf(std::string_view folder) { return GatherFolderFacts(folder); }

std::string WinFiles::NewTempFile(std::string_view folder) {
  char path[MAX_PATH] = {};
  return GetTempFileNameA(std::string(folder).c_str(), "pkw", 0, path) ? std::string(path) : std::string();
}

std::string WinFiles::ShortPath(std::string_view path) {
  char buffer[MAX_PATH] = {};
  const DWORD length = GetShortPathNameA(std::string(path).c_str(), buffer, MAX_PATH);
  return length == 0 || length >= MAX_PATH ? std::string() : std::string(buffer, length);
}

std::string WinFiles::FoundName(std::string_view path) {
  WIN32_FIND_DATAA data;
  winlib::unique_find find(FindFirstFileA(std::string(path).c_str(), &data));
  return find ? std::string(data.cFileName) : std::string();
}

bool WinFiles::DiskSpace(std::string_view path, uint64_t& freeBytes, uint64_t& totalBytes) {
  ULARGE_INTEGER available{}, total{};
  if (!GetDiskFreeSpaceExA(std::string(path).c_str(), &available, &total, nullptr)) return false;
  freeBytes = available.QuadPart;
  totalBytes = total.QuadPart;
  return true;
}

bool WinFiles::ReadLines(std::string_view path, winlib::TStringList& lines) {
  winlib::unique_file file(CreateFileA(std::string(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  // A device ("COM1", "AUX") or a pipe holds no text file, and a read from it can wait for
  // ever for bytes that never come.
  if (!file || GetFileType(file.get()) != FILE_TYPE_DISK) return false;
  std::string data;
  char chunk[65536];
  DWORD got = 0;
  while (ReadFile(file.get(), chunk, sizeof chunk, &got, nullptr) && got > 0) data.append(chunk, got);
  lines.Clear();
  size_t start = 0;
  for (size_t i = 0; i < data.size(); ++i) {
    if (data[i] != '\r' && data[i] != '\n') continue;
    lines.Add(std::string_view(data).substr(start, i - start));
    if (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < data.size()) lines.Add(std::string_view(data).substr(start));
  return true;
}

bool WinFiles::ReplaceLines(std::string_view path, const winlib::TStringList& lines) {
  std::string data;
  for (const std::string& line : lines) (data += line) += "\r\n";
  // Rewritten in place, so that the file stays itself: its access list, its hard links and its
  // attributes (read-only too) are kept, and a read-only folder does not matter. A failed write
  // puts the old bytes back; a copy of them waits in the temporary folder until the write is
  // done, and goes on every road.
  const std::string target(path);
  const DWORD attributes = GetFileAttributesA(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    winlib::unique_file fresh(
        CreateFileA(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (fresh && Rewrite(fresh.get(), data)) return true;
    if (fresh) DeleteFileA(target.c_str());
    return false;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return false;
  if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesA(target.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  const winlib::ScopeExit restoreAttributes([&] {
    if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesA(target.c_str(), attributes);
  });
  winlib::unique_file file(CreateFileA(target.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  // Only a file on a disk is rewritten: a device name ("NUL", "CON", "COM1") takes no text file.
  if (!file || GetFileType(file.get()) != FILE_TYPE_DISK) return false;
  const std::optional<std::string> old = ReadWhole(file.get());
  if (!old) return false;
  const std::string backup = SaveBackup(*old);
  if (backup.empty()) return false;
  const winlib::ScopeExit deleteBackup([&] { DeleteFileA(backup.c_str()); });
  if (Rewrite(file.get(), data)) return true;
  Rewrite(file.get(), *old);
  return false;
}

std::string WinFiles::ReadIniEntry(std::string_view file, std::string_view section, std::string_view key) {
  char value[MAX_PATH] = {};
  const DWORD length = GetPrivateProfileStringA(std::string(section).c_str(), std::string(key).c_str(), "", value,
                                                MAX_PATH, std::string(file).c_str());
  return std::string(value, length);
}

// ---- The installed state's files and folders ----

bool WinFiles::WriteLines(std::string_view path, const winlib::TStringList& lines) {
  std::string data;
  for (const std::string& line : lines) (data += line) += "\r\n";
  const std::string target(path), fresh = target + ".new";
  if (WriteFileBytes(fresh, data) &&
      MoveFileExA(fresh.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  DeleteFileA(fresh.c_str());
  return false;
}

bool WinFiles::RemoveFile(std::string_view path) { return DeleteFileA(std::string(path).c_str()) != 0; }

bool WinFiles::RemoveFileWhenFree(std::string_view path) { return DeleteFileWhenFree(path); }

bool WinFiles::MoveFileNoReplace(std::string_view from, std::string_view to) {
  return MoveFileExA(std::string(from).c_str(), std::string(to).c_str(), 0) != 0;
}

bool WinFiles::CopyFileNew(std::string_view from, std::string_view to) {
  return CopyFileA(std::string(from).c_str(), std::string(to).c_str(), TRUE) != 0;
}

bool WinFiles::CopyFileOver(std::string_view from, std::string_view to) {
  const std::string target(to);
  SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
  return CopyFileReplacing(from, target);
}

bool WinFiles::ForceFolders(std::string_view path) { return pkw::ForceFolders(path); }

bool WinFiles::RemoveEmptyFolder(std::string_view path) {
  // Removing a linked folder can reach its target (Wine), so a link is left alone; an empty
  // shell or system folder stays too.
  const std::string folder = ExcludeBackslash(path);
  if (folder.empty() || IsReparsePoint(folder) || !WhyNotToEmpty(GatherFolderFacts(folder)).empty()) return false;
  return RemoveDirectoryA(folder.c_str()) != 0;
}

bool WinFiles::RemoveFolderTree(std::string_view path) {
  // Only a full path is taken ("C:" alone is the current folder of drive C), and only a folder
  // that may be emptied (no root, no link, no system folder). Links inside are never entered;
  // EmptyFolder leaves them, and the folder then stays.
  if (FullPathOf(path).empty()) return false;
  const FolderFacts facts = GatherFolderFacts(path);
  if (!WhyNotToEmpty(facts).empty()) return false;
  const std::string folder = ExcludeBackslash(facts.fullPath);
  if (!pkw::FolderExists(folder)) return true;
  if (!EmptyFolder(facts, true)) return false;
  RemoveDirectoryA(folder.c_str());
  return !pkw::FolderExists(folder);
}

bool WinFiles::MoveFolder(std::string_view from, std::string_view to) {
  return MoveFileA(ExcludeBackslash(from).c_str(), ExcludeBackslash(to).c_str()) != 0;
}

void WinFiles::DeleteAtReboot(std::string_view path) { DeleteFileAtReboot(path); }

void WinFiles::SetHidden(std::string_view path) {
  const std::string target(path);
  const DWORD attributes = GetFileAttributesA(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  // FILE_ATTRIBUTE_NORMAL stands only alone.
  SetFileAttributesA(target.c_str(), (attributes & ~FILE_ATTRIBUTE_NORMAL) | FILE_ATTRIBUTE_HIDDEN);
}

void WinFiles::CompressPath(std::string_view path, bool compressed) { pkw::CompressPath(path, compressed); }

std::vector<std::string> WinFiles::ListFiles(std::string_view pattern) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA entry;
  const winlib::unique_find search(FindFirstFileA(std::string(pattern).c_str(), &entry));
  if (!search) return names;
  do {
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.emplace_back(entry.cFileName);
  } while (FindNextFileA(search.get(), &entry));
  return names;
}

}  // namespace pkw
