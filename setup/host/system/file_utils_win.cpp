/*
 * File-system helpers over 8-bit paths: searching and listing, emptying and removing trees,
 * copying, writing and deleting files, free space, compression and file size. GatherFolderFacts
 * resolves a folder to its full and final path and collects system folders, system trees, temp
 * areas and profile folders, each also in its final form. EmptyFolder empties only when
 * WhyNotToEmpty finds no reason in those facts, and RemoveFolderTree goes through EmptyFolder on
 * every pass. Several entry points call SetFileApisToANSI first so the A-functions read paths in
 * the ANSI code page.
 */
#include "system/file_utils_win.h"

#include <shlobj.h>
#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <set>

#include "core/errors.h"
#include "core/path_text.h"
#include "system/guard_facts_win.h"
#include "win32/file_io.h"
#include "win32/handle.h"

namespace pkw {

namespace {

bool IsDots(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }
bool IsDir(const WIN32_FIND_DATAA& fd) { return (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
bool IsLink(const WIN32_FIND_DATAA& fd) { return (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
bool IsHiddenOrSystem(const WIN32_FIND_DATAA& fd) {
  return (fd.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
}

// Calls f for every entry of a search pattern except "." and "..".
template <class F>
void ForEachEntry(const std::string& pattern, F f) {
  // A pattern with no match, or a missing folder, gives no calls.
  WIN32_FIND_DATAA fd;
  winlib::unique_find h(FindFirstFileA(pattern.c_str(), &fd));
  if (!h) return;
  do {
    if (!IsDots(fd.cFileName)) f(fd);
  } while (FindNextFileA(h.get(), &fd));
}

void Append(winlib::TStringList& to, const winlib::TStringList& from) {
  for (const std::string& line : from) to.Add(line);
}

// Depth first: each subfolder is emptied, then removed; without recurse only the folder's files go
// and its subfolders stay. Failures are not reported, so callers learn of them only when removing
// the folder itself fails.
void EmptyFolderTree(const std::string& folder, bool recurse) {
  ForEachEntry(folder + "\\*.*", [&](const WIN32_FIND_DATAA& fd) {
    std::string path = folder + "\\" + fd.cFileName;
    if (IsDir(fd)) {
      // A linked folder belongs to someone else's tree. It is left alone entirely: removing
      // even the link is unsafe where the system removes the target folder instead (Wine).
      if (!recurse || IsLink(fd)) return;
      EmptyFolderTree(path, recurse);
      RemoveDirectoryA(path.c_str());
      return;
    }
    // Only a read-only file refuses to go; the attributes of the others are left as they are.
    if (!IsLink(fd) && (fd.dwFileAttributes & FILE_ATTRIBUTE_READONLY))
      SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path.c_str());
  });
}

std::string CurrentFolder() {
  char current[MAX_PATH * 4];
  const DWORD n = GetCurrentDirectoryA(sizeof current, current);
  // n at or above the buffer size is the size the path would need, so a path too long gives ''
  // rather than a cut one.
  return n == 0 || n >= sizeof current ? std::string() : std::string(current, n);
}

// The path the system itself makes of the text; '' when it cannot.
std::string SystemFullPath(const std::string& given) {
  char full[MAX_PATH * 4];
  const DWORD n = given.empty() ? 0 : GetFullPathNameA(given.c_str(), sizeof full, full, nullptr);
  return n == 0 || n >= sizeof full ? std::string() : std::string(full, n);
}

// What the folder names once every link on the way is followed; '' when it does not exist.
std::string FinalPath(const std::string& folder) {
  // No access rights are asked and backup semantics are set so a folder can be opened; full
  // sharing keeps others from being blocked by the handle.
  winlib::unique_file h(CreateFileA(folder.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h) return std::string();
  char final[MAX_PATH * 4];
  const DWORD n = GetFinalPathNameByHandleA(h.get(), final, sizeof final, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  return n == 0 || n >= sizeof final ? std::string() : std::string(final, n);
}

std::string ShellFolderPath(int csidl) {
  char path[MAX_PATH] = {};
  // A call that succeeds but writes an empty path counts as no folder.
  const bool found = SUCCEEDED(SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path)) && path[0];
  return found ? std::string(path) : std::string();
}

std::string Environment(const char* name) {
  char value[MAX_PATH] = {};
  const DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
  return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
}

std::string TempFolder() {
  char temp[MAX_PATH + 1];
  const DWORD n = GetTempPathA(sizeof temp, temp);
  return n == 0 || n >= sizeof temp ? std::string() : ExcludeBackslash(std::string_view(temp, n));
}

// Each folder as named and, where links or short names lead elsewhere, as its final path. The
// shell names many folders twice (by CSIDL and as a known folder, for the user and the default
// user): each is asked for once.
std::vector<std::string> WithFinalPaths(const std::vector<std::string>& named) {
  std::vector<std::string> folders;
  std::set<std::string> seen;
  for (const std::string& folder : named) {
    if (folder.empty() || !seen.insert(winlib::AnsiUpperCase(ExcludeBackslash(folder))).second) continue;
    folders.push_back(folder);
    // The final form is added whenever the folder opens, even when it names the same place in
    // another spelling; final forms are not checked for duplicates.
    if (std::string final = FinalPath(folder); !final.empty()) folders.push_back(std::move(final));
  }
  return folders;
}

// The web server's root ("Get Folder Location" kind 27); '' without one.
std::string WebRoot() {
  HKEY opened = nullptr;
  // The 64-bit view of the registry is read even from a 32-bit process.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\InetStp", 0, KEY_READ | KEY_WOW64_64KEY, &opened) !=
      ERROR_SUCCESS)
    return std::string();
  const winlib::unique_hkey key(opened);
  char root[MAX_PATH + 1] = {};
  // size leaves out the buffer's last byte, which stays zero; strnlen stops at the stored length
  // since the value need not end in a terminator.
  DWORD size = MAX_PATH, type = 0;
  if (RegQueryValueExA(key.get(), "PathWWWRoot", nullptr, &type, reinterpret_cast<BYTE*>(root), &size) !=
          ERROR_SUCCESS ||
      type != REG_SZ)
    return std::string();
  return std::string(root, strnlen(root, size));
}

void GatherSystemFolders(FolderFacts& facts) {
  std::vector<std::string> folders;
  for (int csidl : GuardedShellFolders()) folders.push_back(ShellFolderPath(csidl));
  // The users root holds every profile; a 32-bit process sees only the x86 Program Files.
  const std::string profile = ShellFolderPath(CSIDL_PROFILE);
  if (!profile.empty()) folders.emplace_back(ExtractFolderPart(ExcludeBackslash(profile)));
  for (const char* name : {"ProgramW6432", "CommonProgramW6432", "PUBLIC", "ALLUSERSPROFILE"})
    folders.push_back(Environment(name));
  for (std::string& folder : SystemSubfolders(profile, ShellFolderPath(CSIDL_COMMON_APPDATA)))
    folders.push_back(std::move(folder));
  folders.push_back(WebRoot());
  for (std::string& folder : KnownFolderPaths()) folders.push_back(std::move(folder));
  facts.systemFolders = WithFinalPaths(folders);
  char windows[MAX_PATH + 1];
  const UINT n = GetWindowsDirectoryA(windows, sizeof windows);
  // The Windows folder is named twice, by its own call and by CSIDL; WithFinalPaths keeps it once
  // when both agree.
  facts.systemTrees = WithFinalPaths(
      {n > 0 && n < sizeof windows ? std::string(windows, n) : std::string(), ShellFolderPath(CSIDL_WINDOWS)});
  std::vector<std::string> temps = UserTempFolders(ShellFolderPath(CSIDL_LOCAL_APPDATA), profile);
  temps.push_back(TempFolder());
  facts.ownAreas = WithFinalPaths(temps);
  ProfileListFolders profiles = ReadProfileList();
  // The users root found above joins the profile-list roots as well.
  if (!profile.empty()) profiles.profilesFolders.emplace_back(ExtractFolderPart(ExcludeBackslash(profile)));
  facts.profilesFolders = WithFinalPaths(profiles.profilesFolders);
  facts.profiles = WithFinalPaths(profiles.profiles);
}

}  // namespace

FolderFacts GatherFolderFacts(std::string_view folder) {
  SetFileApisToANSI();
  FolderFacts facts;
  const std::string given(folder);
  // The system's own full path first ("C:" alone is the current folder of drive C), then the
  // device prefixes and "/" that it leaves in place resolved too.
  facts.fullPath = FullPathName(SystemFullPath(given), CurrentFolder());
  // A text that does not resolve returns at once with every other fact empty.
  if (facts.fullPath.empty()) return facts;
  facts.finalPath = FinalPath(facts.fullPath);
  const DWORD attributes = GetFileAttributesA(facts.fullPath.c_str());
  // Only the folder itself is checked for a reparse point; links above it show in finalPath.
  facts.reparsePoint = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  GatherSystemFolders(facts);
  return facts;
}

void InitializeFileUtils() { SetFileApisToANSI(); }

bool FolderExists(std::string_view path) {
  SetFileApisToANSI();
  DWORD attrs = GetFileAttributesA(std::string(path).c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Creates the folder and any missing parents, parents first. Under three characters, such as "C:",
// only existence is reported; a folder that is its own parent (a root) stops the recursion. A
// failed create still counts when the folder exists afterwards, for instance when it was made
// meanwhile.
bool ForceFolders(std::string_view path) {
  SetFileApisToANSI();
  if (path.empty()) throw Exception("Unable to create directory");
  std::string dir = ExcludeBackslash(path);
  if (dir.size() < 3 || FolderExists(dir)) return FolderExists(dir);
  std::string parent(ExtractFolderPart(dir));
  if (parent == dir) return FolderExists(dir);
  if (!parent.empty() && !ForceFolders(parent)) return false;
  return CreateDirectoryA(dir.c_str(), nullptr) || FolderExists(dir);
}

// Files of subfolders come before the folder's own. The walk enters every folder, hidden and
// system ones included, but no linked folder; ListFilesRecursive instead goes through
// ListSubFolders, which skips hidden and system folders.
winlib::TStringList FindFilesRecursive(std::string_view pathWithMask, bool recurse) {
  winlib::TStringList result;
  const std::string folder = IncludeBackslash(ExtractFolderPart(pathWithMask));
  const std::string mask(ExtractFileNamePart(pathWithMask));
  WIN32_FIND_DATAA fd;
  winlib::unique_find all(FindFirstFileA((folder + "*.*").c_str(), &fd));
  if (!all) return result;
  if (recurse) {
    do {
      if (IsDir(fd) && !IsLink(fd) && !IsDots(fd.cFileName))
        Append(result, FindFilesRecursive(folder + fd.cFileName + "\\" + mask, recurse));
    } while (FindNextFileA(all.get(), &fd));
  }
  // The mask is matched in a search of its own, and folders that match it are left out.
  ForEachEntry(std::string(pathWithMask), [&](const WIN32_FIND_DATAA& e) {
    if (!IsDir(e)) result.Add(folder + e.cFileName);
  });
  return result;
}

// Hidden, system and linked folders are neither listed nor entered. A folder's subfolders come
// before it: a with child b gives a\b, then a.
winlib::TStringList ListSubFolders(std::string_view folder, bool recurse) {
  winlib::TStringList result;
  const std::string base = IncludeBackslash(folder);
  ForEachEntry(base + "*.*", [&](const WIN32_FIND_DATAA& fd) {
    if (!IsDir(fd) || IsHiddenOrSystem(fd) || IsLink(fd)) return;
    std::string sub = base + fd.cFileName;
    if (recurse) Append(result, ListSubFolders(sub, recurse));
    result.Add(sub);
  });
  return result;
}

winlib::TStringList ListFilesRecursive(std::string_view pathWithMask, bool recurse) {
  winlib::TStringList result;
  const std::string_view folder = ExtractFolderPart(pathWithMask);
  const std::string mask(ExtractFileNamePart(pathWithMask));
  if (recurse) {
    for (const std::string& sub : ListSubFolders(folder, false))
      Append(result, ListFilesRecursive(sub + "\\" + mask, recurse));
  }
  ForEachEntry(std::string(pathWithMask), [&](const WIN32_FIND_DATAA& fd) {
    if (!IsDir(fd)) result.Add(std::string(folder) + fd.cFileName);
  });
  return result;
}

bool EmptyFolder(std::string_view folder, bool recurse) { return EmptyFolder(GatherFolderFacts(folder), recurse); }

// Any reason from WhyNotToEmpty refuses; true means the emptying was done, not that every entry
// went.
bool EmptyFolder(const FolderFacts& facts, bool recurse) {
  if (!WhyNotToEmpty(facts).empty()) return false;
  EmptyFolderTree(ExcludeBackslash(facts.fullPath), recurse);
  return true;
}

// Each pass gathers the facts again and empties before trying to remove; passes of 0 gives false,
// and a refusal ends at once.
bool RemoveFolderTree(std::string_view folder, int passes) {
  const std::string path = ExcludeBackslash(folder);
  for (int pass = 0; pass < passes; ++pass) {
    if (!EmptyFolder(path, true)) return false;
    if (RemoveDirectoryA(path.c_str())) return true;
  }
  return false;
}

bool CopyFileReplacing(std::string_view from, std::string_view to) {
  const std::string source(from), target(to);
  // Copies without overwriting first; only an existing target leads to a second copy that replaces
  // it, and any other error returns false.
  if (CopyFileA(source.c_str(), target.c_str(), TRUE)) return true;
  const DWORD error = GetLastError();
  if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return false;
  return CopyFileA(source.c_str(), target.c_str(), FALSE) != 0;
}

bool WriteFileBytes(std::string_view path, std::string_view bytes) {
  // CREATE_ALWAYS replaces any old content, and no sharing is granted while writing; true needs
  // every byte written and flushed.
  winlib::unique_file file(
      CreateFileA(std::string(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  return file && winlib::WriteAll(file.get(), bytes) && FlushFileBuffers(file.get());
}

bool DeleteFileWhenFree(std::string_view file) {
  const std::string name(file);
  // A missing file or path counts as deleted. Sharing violations and denied access are tried 21
  // times in all with 100 ms between, about 2 s, before giving up; other errors end at once.
  for (int attempt = 0;; ++attempt) {
    if (DeleteFileA(name.c_str())) return true;
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
    if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) || attempt == 20) return false;
    Sleep(100);
  }
}

bool DeleteFileAtReboot(std::string_view file) {
  return MoveFileExA(std::string(file).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != 0;
}

// "C:\x" asks about "C:\" and "\\srv\sh\x" about "\\srv\sh\"; a path of neither form asks about
// the current drive, and any failure gives 0.
int64_t GetDiskFreeBytes(std::string_view path) {
  // The drive part: "C:" or "\\server\share".
  std::string drive;
  if (path.size() >= 2 && path[1] == ':') {
    drive = std::string(path.substr(0, 2));
  } else if (path.substr(0, 2) == "\\\\") {
    size_t server = path.find('\\', 2);
    // Without a share part after the server ("\\srv" or "\\srv\sh") the whole path is kept.
    size_t share = server == std::string_view::npos ? server : path.find('\\', server + 1);
    drive = std::string(path.substr(0, share));
  }
  ULARGE_INTEGER available;
  std::string root = IncludeBackslash(drive);
  if (!GetDiskFreeSpaceExA(root.empty() ? nullptr : root.c_str(), &available, nullptr, nullptr)) return 0;
  return static_cast<int64_t>(available.QuadPart);
}

bool SetCompression(std::string_view path, uint16_t format) {
  // Backup semantics lets a folder be opened as well as a file.
  winlib::unique_file h(CreateFileA(std::string(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h) return false;
  USHORT value = format;
  DWORD returned = 0;
  return DeviceIoControl(h.get(), FSCTL_SET_COMPRESSION, &value, sizeof value, nullptr, 0, &returned, nullptr) != 0;
}

void CompressPath(std::string_view path, bool compress) {
  // Whether the change took is not reported.
  SetCompression(path, compress ? COMPRESSION_FORMAT_LZNT1 : COMPRESSION_FORMAT_NONE);
}

int64_t GetFileSize64(std::string_view path) {
  WIN32_FIND_DATAA fd;
  // Read from the search entry, so the file is never opened; a missing file gives 0.
  winlib::unique_find h(FindFirstFileA(std::string(path).c_str(), &fd));
  if (!h) return 0;
  return static_cast<int64_t>((static_cast<uint64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow);
}

}  // namespace pkw
