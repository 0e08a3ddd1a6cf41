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
// Folders are listed whatever the mask. Links and junctions are neither entered nor listed.
// stop (may be null) ends the search early with what was found; found (may be empty) hears
// every file as it is found.
struct FindOptions {
  bool subfolders = false;
  bool folders = false;
  const std::atomic<bool>* stop = nullptr;
  std::function<void(const std::string&)> found;
  std::function<void()> enteredFolder;
};
std::vector<std::string> FindAllFiles(IFiles& files, std::string_view pathWithMask, const FindOptions& options);

// The entries joined by "|"; an entry holding a control character, a blank, a double quote
// or a "|" is written in double quotes with inner quotes doubled.
std::string DelimitedText(const std::vector<std::string>& entries);

// "Delete Files Recursive": every matching file and every folder below the mask's folder, the
// folder itself kept. The empty path and drive or share roots are refused (false); links are
// never entered or removed; the passes are bounded.
bool DeleteFilesRecursive(IFiles& files, std::string_view pathWithMask);

}  // namespace pkw
