#pragma once
// Whether a folder may be emptied or removed with everything in it: the one check behind every
// recursive delete. The path is resolved the way the system resolves it before anything is
// tested, so that no spelling of a drive root ("C:/", "C:\windows\..", "\\.\C:\.") and no
// folder a setup never owns (a shell folder, the profile, Windows, Program Files...) gets through.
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
  // The folders a setup never owns, each as the system names it and as its final path: every
  // shell folder (per user and common, GuardedShellFolders), every known folder of the shell's
  // list for the user and the default user (relocated ones where they now are), the
  // profile and users roots, Program Files and Common Files (both views), ProgramData, and the
  // system subfolders of the profile and ProgramData.
  std::vector<std::string> systemFolders;
  // Folders of the system's own down to their last file: the Windows folder.
  std::vector<std::string> systemTrees;
  // The temporary folders, the process's and the user's own (from the user's environment, and
  // the default one in local application data): themselves never emptied, but the setup's own
  // folders below them (its support folder) stay deletable even inside a system tree
  // (C:\Windows\Temp of a service) unless the area is or holds a system folder.
  std::vector<std::string> ownAreas;
  // The folders that hold the profiles (the profiles folder, the users root): each folder
  // directly below one is a profile, whether the system lists it or not.
  std::vector<std::string> profilesFolders;
  // The profiles the system lists, wherever they lie (every entry of the profile list, the
  // Default and Public profiles).
  std::vector<std::string> profiles;
};

// The CSIDL numbers whose folders the guard asks the shell for: both columns of every
// "Get Folder Location" kind that names a shell folder, and the system's own folders beside
// them (Windows, system, Program Files of both views, local application data...).
std::vector<int> GuardedShellFolders();

// The system subfolders of a profile and of ProgramData (AppData with Local, LocalLow and
// Roaming, their Microsoft and Windows folders, Quick Launch, ProgramData's Microsoft...), full
// paths.
std::vector<std::string> SystemSubfolders(std::string_view profile, std::string_view programData);

// Why the folder may not be emptied ('' when it may): the empty path, a drive or share root
// in any spelling, a link, one of the system folders, own areas, profiles folders or profiles
// (with their system subfolders) or a folder that holds one, or a folder inside a system tree
// (unless it lies below an own area that is itself no system folder).
std::string WhyNotToEmpty(const FolderFacts& facts);

}  // namespace pkw
