#pragma once
// The file system as the engine and the wizard pages reach it: folder listings for the
// searches and the recursive delete, attributes, deletion, temporary files, short and long path
// forms, disk space, text files and INI entries for the file statements; the installed state's
// files and folders (its state files, the engine cache, moves and deletes at reboot). Native
// tests answer from an in-memory tree; the setup program from the real system.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/folder_guard.h"
#include "portable/string_list.h"

namespace pkw {

// One entry of a folder listing ("." and ".." are never listed).
struct FolderEntry {
  std::string name;
  bool directory = false;
  // A link or junction: never entered, never deleted.
  bool reparsePoint = false;
};

class IFiles {
 public:
  virtual ~IFiles() = default;

  // The entries matching "folder\mask", in the file system's order; false when the pattern
  // cannot be searched (no such folder).
  virtual bool ListFolder(std::string_view pattern, std::vector<FolderEntry>& entries) = 0;
  virtual bool FileExists(std::string_view path) = 0;
  virtual bool FolderExists(std::string_view path) = 0;
  // The attributes made normal first, so that read-only files go too.
  virtual bool DeleteFileNormal(std::string_view path) = 0;
  virtual bool RemoveFolder(std::string_view path) = 0;
  // What the system says about a folder before it is emptied: its full path, what it names
  // after links, whether it is a link, and the system folders.
  virtual FolderFacts FactsOf(std::string_view folder) = 0;
  // A new empty file "pkw<hex>.TMP" in the folder; '' when none could be made.
  virtual std::string NewTempFile(std::string_view folder) = 0;
  // GetShortPathName; '' when the path does not exist.
  virtual std::string ShortPath(std::string_view path) = 0;
  // The entry's name as the file system spells it (long form); '' when it does not exist.
  virtual std::string FoundName(std::string_view path) = 0;
  // Bytes free to the caller and total size of the disk holding the folder; false when unknown.
  virtual bool DiskSpace(std::string_view path, uint64_t& freeBytes, uint64_t& totalBytes) = 0;
  // The file's lines (CR LF, LF or CR ends a line); false when it cannot be read or is no file
  // on a disk (a device or a pipe, whose read could wait for ever).
  virtual bool ReadLines(std::string_view path, winlib::TStringList& lines) = 0;
  // The lines, each ended by CR LF, written over the file in place (it keeps its access list,
  // hard links and attributes, read-only among them), or to a new file; a failed write leaves
  // the old file whole. Only a file on a disk is written: a device or a pipe is refused.
  virtual bool ReplaceLines(std::string_view path, const winlib::TStringList& lines) = 0;
  // GetPrivateProfileString into a 260-byte buffer (at most 259 characters).
  virtual std::string ReadIniEntry(std::string_view file, std::string_view section, std::string_view key) = 0;

  // ---- The installed state's files and folders ----
  // Writes the lines, each ended by CR LF, into a new file beside path and then moves it over
  // path, so a reader sees the old or the new file, never half of one.
  virtual bool WriteLines(std::string_view path, const winlib::TStringList& lines) = 0;
  virtual bool RemoveFile(std::string_view path) = 0;
  // Deletes the file, retrying for about two seconds while it is in use (a program that has just
  // ended, a scanner); true when it is gone, also when it was never there.
  virtual bool RemoveFileWhenFree(std::string_view path) = 0;
  // Renames; fails when the target exists.
  virtual bool MoveFileNoReplace(std::string_view from, std::string_view to) = 0;
  // Copies; fails when the target exists.
  virtual bool CopyFileNew(std::string_view from, std::string_view to) = 0;
  // Overwrites the target (its attributes made normal first).
  virtual bool CopyFileOver(std::string_view from, std::string_view to) = 0;
  // Creates the folder with all missing parents.
  virtual bool ForceFolders(std::string_view path) = 0;
  virtual bool RemoveEmptyFolder(std::string_view path) = 0;
  // Deletes everything inside the folder (never following links) and then the folder; false
  // when something stayed (files in use).
  virtual bool RemoveFolderTree(std::string_view path) = 0;
  virtual bool MoveFolder(std::string_view from, std::string_view to) = 0;
  virtual void DeleteAtReboot(std::string_view path) = 0;
  virtual void SetHidden(std::string_view path) = 0;
  // NTFS compression of the folder on or off; failures are ignored.
  virtual void CompressPath(std::string_view path, bool compressed) = 0;
  // The names (without folder) of the files matching the pattern, in the system's order.
  virtual std::vector<std::string> ListFiles(std::string_view pattern) = 0;
};

}  // namespace pkw
