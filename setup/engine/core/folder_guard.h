#pragma once
// Whether a folder may be emptied or removed with everything in it: the one check behind every
// recursive delete. The path is resolved the way the system resolves it before anything is
// tested, so that no spelling of a drive root ("C:/", "C:\windows\..", "\\.\C:\.") and no
// folder a setup never owns (the profile, Windows, Program Files...) gets through.
#include <string>
#include <string_view>
#include <vector>

namespace pkw {

// The absolute form of a path, as the system forms it before opening it: "/" read as "\",
// the device prefixes "\\?\", "\\.\" and "\??\" dropped ("\\?\UNC\s\h" is "\\s\h"), runs of
// separators merged, "." and ".." resolved (never above the root), trailing dots and blanks of
// the last name cut. A drive-relative ("C:x", "C:.") or relative path is taken from
// currentFolder, a full path. No trailing backslash except on a drive root ("C:\"); '' when
// the path names neither a drive nor a share (a device such as "\\.\PhysicalDrive0").
std::string FullPathName(std::string_view path, std::string_view currentFolder);

// What the system says about a folder before it is emptied.
struct FolderFacts {
  std::string fullPath;  // FullPathName of the folder as given
  // What it names once every link on the way is followed ('' when unknown or missing).
  std::string finalPath;
  bool reparsePoint = false;  // the folder itself is a link or junction
  // The folders a setup never owns: the profile and users roots, Windows and its system
  // folders, Program Files and Common Files (both views), ProgramData.
  std::vector<std::string> systemFolders;
};

// Why the folder may not be emptied ('' when it may): the empty path, a drive or share root
// in any spelling, a link, or one of the system folders or a folder that holds one.
std::string WhyNotToEmpty(const FolderFacts& facts);

}  // namespace pkw
