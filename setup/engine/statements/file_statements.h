#pragma once
// The file statements' routines apart from the statements: path parts, version comparison,
// the recursive search and its delimited text.
#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "seams/files.h"
#include "seams/system_probes.h"

namespace pkw {

// "Extract Path" part 0..6 of a path; any other part gives the path unchanged.
std::string ExtractPathPart(std::string_view path, int part);

// True when a is strictly newer than b.
bool VersionIsNewer(const FileVersionParts& a, const FileVersionParts& b);
// A version text taken apart into four parts (missing parts 0); a part before a dot that is
// no number raises EConvertError.
FileVersionParts ParseVersionText(std::string_view text);
std::string VersionText(const FileVersionParts& v);

// The paths under "folder\mask": with subfolders, each subfolder's results and then (with
// folders) the subfolder itself, in the file system's order; then the folder's matching files.
// Folders are listed whatever the mask. Links and junctions are listed (with links) but never
// entered. A path longer than the system's 259 characters cannot be searched or deleted through
// the 8-bit file functions: it is left out and skipped (may be empty) hears it. stop (may be
// null) ends the search early with what was found; found (may be empty) hears every file as it
// is found.
struct FindOptions {
  bool subfolders = false;
  bool folders = false;
  bool links = true;
  std::function<void(const std::string&)> skipped;
  const std::atomic<bool>* stop = nullptr;
  std::function<void(const std::string&)> found;
  std::function<void()> enteredFolder;
};
std::vector<std::string> FindAllFiles(IFiles& files, std::string_view pathWithMask, const FindOptions& options);

// "Delete Files Recursive": every matching file and every folder below the mask's folder (its
// full path as the system resolves it), the folder itself kept. A folder that is no absolute
// path (WhyNotToWriteAt) or may not be emptied (WhyNotToEmpty) is refused with the reason
// returned; '' when the delete ran. Links
// are never entered or removed; paths too long to reach go to skipped; the passes are bounded.
std::string DeleteFilesRecursive(IFiles& files, std::string_view pathWithMask,
                                 const std::function<void(const std::string&)>& skipped = {});

}  // namespace pkw
