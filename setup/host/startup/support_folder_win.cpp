#include "startup/support_folder_win.h"

#include <windows.h>
#include <psapi.h>

#include <cwchar>
#include <string>

#include "core/folder_guard.h"
#include "core/path_text.h"
#include "log/setup_log.h"
#include "win32/com.h"
#include "win32/handle.h"

namespace pkw {

namespace {

// How long the removal at the end waits for programs started during the run that still hold the
// folder (as their current folder, say), trying again this often.
constexpr DWORD kHeldFolderWaitMs = 5000;
constexpr DWORD kHeldFolderRetryMs = 100;

// The folder's long form ("\\?\C:\..."), which no path length limits; '' when it has none.
std::wstring LongForm(std::string_view folder) {
  const std::string ansi(folder);
  const int n = MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, nullptr, 0);
  if (n <= 1) return std::wstring();
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, wide.data(), n);
  const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return std::wstring();
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return std::wstring();
  full.resize(length);
  while (full.size() > 3 && full.back() == L'\\') full.pop_back();
  if (full.starts_with(L"\\\\?\\")) return full;
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

bool IsDots(const wchar_t* name) { return name[0] == L'.' && (!name[1] || (name[1] == L'.' && !name[2])); }

// Deletes the folder's files and names its first subfolder (not a link), '' when it has none.
// The first file that does not go is named in left.
std::wstring DeleteFilesAndFindSubfolder(const std::wstring& folder, std::wstring& left) {
  std::wstring subfolder;
  WIN32_FIND_DATAW entry;
  winlib::unique_find find(FindFirstFileW((folder + L"\\*").c_str(), &entry));
  if (!find) return subfolder;
  do {
    if (IsDots(entry.cFileName) || (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) continue;
    const std::wstring path = folder + L"\\" + entry.cFileName;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (subfolder.empty()) subfolder = path;
      continue;
    }
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!DeleteFileW(path.c_str()) && left.empty()) left = path;
  } while (FindNextFileW(find.get(), &entry));
  return subfolder;
}

// Calls visit with the base of every program image mapped from a file below the folder.
template <typename Visit>
void ForEachImageFrom(std::string_view folder, Visit visit) {
  // The folder as a mapped file's name shows it below its volume: long names, no drive, one
  // case, a closing backslash ("\\?\C:\Temp\pkw1" -> "\temp\pkw1\").
  wchar_t tail[1024];
  const DWORD length = GetLongPathNameW(LongForm(folder).c_str(), tail, 1023);
  if (length < 7 || length > 1021 || tail[5] != L':') return;
  tail[length] = L'\\';
  tail[length + 1] = L'\0';
  CharLowerBuffW(tail, length + 1);
  // Walk the address space: no loader call, as the loader's lock may be held by the crashed
  // thread; only the image's own mapped file name is asked.
  MEMORY_BASIC_INFORMATION region;
  const char* address = nullptr;
  while (VirtualQuery(address, &region, sizeof region) == sizeof region) {
    const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
    if (region.Type == MEM_IMAGE && region.BaseAddress == region.AllocationBase) {
      wchar_t name[1024];
      const DWORD n = K32GetMappedFileNameW(GetCurrentProcess(), region.AllocationBase, name, 1023);
      name[n] = L'\0';
      CharLowerBuffW(name, n);
      if (n > 0 && wcsstr(name, tail + 6)) visit(region.AllocationBase);
    }
    if (next <= address) break;
    address = next;
  }
}

// The folder's removal; what is left ('' when all went) in left.
bool RemoveFolderTree(std::string_view folder, std::wstring& left) {
  const std::wstring top = LongForm(folder);
  if (top.empty()) return false;
  // The walk is only for a folder of the setup's own: one that something has turned into a
  // link leads elsewhere (its target's files would go), and a root is no support folder.
  const DWORD attributes = GetFileAttributesW(top.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) || IsDriveOrShareRoot(FullPathName(folder, ""))) {
    left = top;
    return false;
  }
  // Down to a folder without subfolders, which goes, then back up to its parent: no recursion
  // and no list of paths however deep the tree is. A folder that does not go (a link or a
  // locked file inside) ends the removal, so nothing is visited twice without end.
  std::wstring current = top;
  left.clear();
  for (;;) {
    const std::wstring subfolder = DeleteFilesAndFindSubfolder(current, left);
    if (!subfolder.empty()) {
      current = subfolder;
      continue;
    }
    if (!RemoveDirectoryW(current.c_str())) {
      if (left.empty()) left = current;
      return false;
    }
    if (current == top) return true;
    current.resize(current.rfind(L'\\'));
  }
}

// A path for the log: 8-bit text, without the long form's prefix.
std::string LogPath(std::wstring path) {
  if (path.starts_with(L"\\\\?\\UNC\\"))
    path = L"\\\\" + path.substr(8);
  else if (path.starts_with(L"\\\\?\\"))
    path = path.substr(4);
  return winlib::WideToAnsi(path);
}

}  // namespace

void UnmapImagesFrom(std::string_view folder) {
  ForEachImageFrom(folder, [](void* base) { UnmapViewOfFile(base); });
}

bool ImagesMappedFrom(std::string_view folder) {
  bool found = false;
  ForEachImageFrom(folder, [&found](void*) { found = true; });
  return found;
}

bool RemoveSupportFolder(std::string_view folder) {
  std::wstring left;
  return RemoveFolderTree(folder, left);
}

bool RemoveSupportFolderAtEnd(std::string_view folder) {
  if (GetFileAttributesW(LongForm(folder).c_str()) == INVALID_FILE_ATTRIBUTES) return true;
  std::wstring left;
  const DWORD start = GetTickCount();
  while (!RemoveFolderTree(folder, left)) {
    if (GetTickCount() - start >= kHeldFolderWaitMs) {
      WriteSetupLog("    The support folder could not be removed, left: " + LogPath(left));
      return false;
    }
    Sleep(kHeldFolderRetryMs);
  }
  return true;
}

}  // namespace pkw
