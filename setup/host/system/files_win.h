/*
 * Declares the Win32 side of the engine's IFiles seam. Some overrides only forward to the pkw file
 * helpers, such as FolderExists, ForceFolders, FactsOf and CompressPath. Others call the ANSI
 * Win32 functions directly. The first group answers the file statements' questions; the second
 * handles the installed state's files and folders.
 */
#pragma once
// The file system as the engine reaches it, answered by Win32: the file statements' questions
// and the installed state's files and folders.
#include "seams/files.h"

namespace pkw {

class WinFiles : public IFiles {
 public:
  bool ListFolder(std::string_view pattern, std::vector<FolderEntry>& entries) override;
  bool FileExists(std::string_view path) override;
  bool FolderExists(std::string_view path) override;
  bool DeleteFileNormal(std::string_view path) override;
  bool RemoveFolder(std::string_view path) override;
  FolderFacts FactsOf(std::string_view folder) override;
  std::string NewTempFile(std::string_view folder) override;
  std::string ShortPath(std::string_view path) override;
  std::string FoundName(std::string_view path) override;
  bool DiskSpace(std::string_view path, uint64_t& freeBytes, uint64_t& totalBytes) override;
  // A line ends at CR, LF or CRLF, and a last line without a break still counts. Only a file on a
  // disk is read; a device or a pipe gives false.
  bool ReadLines(std::string_view path, winlib::TStringList& lines) override;
  bool ReplaceLines(std::string_view path, const winlib::TStringList& lines) override;
  std::string ReadIniEntry(std::string_view file, std::string_view section, std::string_view key) override;

  // Writes "path.new" first and then moves it over the target with write-through. The target
  // therefore gets all the lines or keeps its old bytes, but it is a new file, unlike
  // ReplaceLines.
  bool WriteLines(std::string_view path, const winlib::TStringList& lines) override;
  bool RemoveFile(std::string_view path) override;
  bool RemoveFileWhenFree(std::string_view path) override;
  bool MoveFileNoReplace(std::string_view from, std::string_view to) override;
  bool CopyFileNew(std::string_view from, std::string_view to) override;
  bool CopyFileOver(std::string_view from, std::string_view to) override;
  bool ForceFolders(std::string_view path) override;
  bool RemoveEmptyFolder(std::string_view path) override;
  // True also when the folder is not there. A path without a drive or share, such as "C:", is
  // refused.
  bool RemoveFolderTree(std::string_view path) override;
  bool MoveFolder(std::string_view from, std::string_view to) override;
  void DeleteAtReboot(std::string_view path) override;
  void SetHidden(std::string_view path) override;
  void CompressPath(std::string_view path, bool compressed) override;
  std::vector<std::string> ListFiles(std::string_view pattern) override;
};

}  // namespace pkw
