#pragma once
// Folders and files by 8-bit path, shared by the interpreter, its worker threads and the host.
// Failures come back as results; none of these raises an error of its own.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/folder_guard.h"
#include "portable/string_list.h"

namespace pkw {

// Switches the process's file functions to the ANSI code page, once at engine start; nothing
// switches them back.
void InitializeFileUtils();

bool FolderExists(std::string_view path);
// Creates every missing folder of the path, parents first. An empty path raises
// Exception "Unable to create directory"; the result tells whether the folder now exists.
bool ForceFolders(std::string_view path);

// Files matching the mask of "folder\mask": with recurse, every subfolder's matches first, in
// the order the folder lists them, then the folder's own. Hidden and system entries count.
winlib::TStringList FindFilesRecursive(std::string_view pathWithMask, bool recurse);
// The same order, but hidden and system subfolders are not searched.
winlib::TStringList ListFilesRecursive(std::string_view pathWithMask, bool recurse);
// Subfolder paths without trailing backslash, deeper folders before their parent; hidden and
// system folders are left out.
winlib::TStringList ListSubFolders(std::string_view folder, bool recurse);
// The system's answers about a folder before it is emptied: its full path as the system
// resolves it, its final path after links, whether it is a link, and the folders of other
// owners as they are at this moment (shell and known folders, profiles, temporary folders).
FolderFacts GatherFolderFacts(std::string_view folder);

// Deletes every file of the folder (read-only and hidden ones too); with recurse also empties
// and removes every subfolder. The folder itself stays. A folder that may not be emptied
// (WhyNotToEmpty: a root in any spelling, a link, a system folder) is refused (result false). None of the walkers
// enters a folder that is a reparse point (a link or junction): it is never listed, searched, emptied or removed.
bool EmptyFolder(std::string_view folder, bool recurse);
// The same for the folder these facts were gathered for (GatherFolderFacts): a caller that has
// checked them already does not ask the system for them again.
bool EmptyFolder(const FolderFacts& facts, bool recurse);
// Empties and removes the folder, as EmptyFolder with recurse allows; a file still held open
// (by a scanner) gets its chance to go on a later pass, up to `passes`. True when it is gone.
bool RemoveFolderTree(std::string_view folder, int passes);

// The file created or emptied and then holding exactly the bytes, flushed to the disk. False
// when it cannot be created or written (GetLastError tells why); a part may then be written.
bool WriteFileBytes(std::string_view path, std::string_view bytes);

// A copy of the file, replacing one already there (false as CopyFile fails). A target that is
// not there yet is made new: replacing truncates, and after a truncation some file systems
// (ext4 under Wine) write the data out at close, which makes the copy and a later removal slow.
bool CopyFileReplacing(std::string_view from, std::string_view to);

// Deleted, waiting up to about 2 s while another holder (a program just ended, a scanner, a
// transfer thread still closing) keeps it open. True when it is gone or was never there.
bool DeleteFileWhenFree(std::string_view file);
// Deleted at the next restart of Windows.
bool DeleteFileAtReboot(std::string_view file);
// Free bytes available to the caller on the path's drive or share; 0 when unknown.
int64_t GetDiskFreeBytes(std::string_view path);
// NTFS compression of a file or folder: on (LZNT1) or off. On a folder it applies to files
// created in it afterwards.
bool SetCompression(std::string_view path, uint16_t format);
void CompressPath(std::string_view path, bool compress);
// Size of the first entry found for the path (wildcards allowed); 0 when none.
int64_t GetFileSize64(std::string_view path);

}  // namespace pkw
