/*
 * File helpers for placing setup media. MoveFolderTree walks a recursive file listing and
 * recreates each file's relative folder below the target, CopyFileIfChanged decides by file size
 * alone, FullPathName and LiesWithin resolve paths so that one can be checked against a folder,
 * and FileSha256 streams a file through a CNG SHA-256 hash.
 */
#include "media/media_files_win.h"

#include <windows.h>
#include <bcrypt.h>

#include <vector>

#include "core/path_text.h"
#include "system/file_utils_win.h"
#include "win32/bcrypt_handles.h"
#include "win32/handle.h"

namespace pkw {

namespace {

bool MoveOver(const std::string& from, const std::string& to) {
  // The target's read-only attribute is cleared and the target deleted first, because MoveFileA
  // does not replace an existing file.
  SetFileAttributesA(to.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileA(to.c_str());
  return MoveFileA(from.c_str(), to.c_str()) != FALSE;
}

}  // namespace

bool MoveFolderTree(std::string_view source, std::string_view target, bool move) {
  const std::string from = IncludeBackslash(source);
  const std::string to = IncludeBackslash(target);
  const winlib::TStringList files = FindFilesRecursive(from + "*.*", true);
  for (int n = 0; n < files.Count(); ++n) {
    const std::string& file = files[n];
    // With from "C:\src\" and file "C:\src\a\b.txt", the remainder "a\b.txt" gives the folder to
    // recreate below to.
    const std::string rel(ExtractFolderPart(file.substr(from.size())));
    if (!ForceFolders(to + rel)) return false;
    const std::string dest = to + rel + std::string(ExtractFileNamePart(file));
    if (move ? !MoveOver(file, dest) : !CopyFileA(file.c_str(), dest.c_str(), FALSE)) return false;
  }
  if (move) RemoveFolderTree(from, 3);
  return true;
}

void CopyFileIfChanged(std::string_view source, std::string_view destination, bool compress) {
  // Only destinations beginning with a drive letter and colon, such as "D:\...", are handled;
  // others are ignored.
  if (destination.size() < 2 || destination[1] != ':') return;
  const std::string src(source), dest(destination);
  const auto size = [](const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    // A missing or unreadable file counts as size 0, so two missing files compare equal and
    // nothing is copied.
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0ull;
    return (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  };
  // Size alone decides: a file of the same size with different content is not copied.
  if (size(src) == size(dest)) return;
  const std::string folder(ExtractFolderPart(dest));
  ForceFolders(folder);
  if (compress) CompressPath(folder, true);
  // Copies only if the folder really exists after it was made.
  if (FolderExists(folder)) CopyFileA(src.c_str(), dest.c_str(), FALSE);
}

std::string FullPathName(std::string_view path) {
  const std::string given(path);
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    // When the buffer is too small, n is the size needed including the terminator, otherwise the
    // length without it; so 300 needed means resize to 300 and retry.
    const DWORD n = GetFullPathNameA(given.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (n == 0) return given;
    if (n < buffer.size()) return std::string(buffer.data(), n);
    buffer.resize(n);
  }
}

bool LiesWithin(std::string_view path, std::string_view folder) {
  const std::string full = ExcludeBackslash(FullPathName(path));
  const std::string base = ExcludeBackslash(FullPathName(folder));
  // A path shorter than the folder cannot lie inside it.
  if (base.empty() || full.size() < base.size()) return false;
  // Only the first base.size() characters of full are compared, ignoring case.
  if (CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, full.c_str(), static_cast<int>(base.size()), base.c_str(),
                     static_cast<int>(base.size())) != CSTR_EQUAL)
    return false;
  // The next character must be a backslash, so "C:\data2" does not lie within "C:\data".
  return full.size() == base.size() || full[base.size()] == '\\';
}

std::string FileSha256(std::string_view path) {
  winlib::unique_file file(CreateFileA(std::string(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file) return std::string();
  winlib::unique_bcrypt_algorithm algorithm;
  if (BCryptOpenAlgorithmProvider(algorithm.put(), BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0) return std::string();
  winlib::unique_bcrypt_hash hash;
  if (BCryptCreateHash(algorithm.get(), hash.put(), nullptr, 0, nullptr, 0, 0) != 0) return std::string();
  // The file is hashed in 1 MiB chunks.
  std::vector<UCHAR> buffer(1 << 20);
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) return std::string();
    // A successful read of 0 bytes marks the end of the file.
    if (read == 0) break;
    if (BCryptHashData(hash.get(), buffer.data(), read, 0) != 0) return std::string();
  }
  UCHAR digest[32];
  if (BCryptFinishHash(hash.get(), digest, sizeof digest, 0) != 0) return std::string();
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (UCHAR b : digest) {
    // High nibble first: byte 0x3f becomes "3f".
    text += kHex[b >> 4];
    text += kHex[b & 15];
  }
  return text;
}

}  // namespace pkw
