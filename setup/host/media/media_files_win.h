#pragma once
// The file work the media threads and the web media driver share: moving or copying a folder
// tree into place, keeping a copy of an archive when it changed, and an archive's SHA-256.
#include <string>
#include <string_view>

namespace pkw {

// Every file below source moved (attributes of an existing target made normal and the target
// deleted first) or copied (overwriting) into the same place below target. A moved source is
// emptied and removed afterwards. False at the first failure.
bool MoveFolderTree(std::string_view source, std::string_view target, bool move);

// Copies source to destination (overwriting) when destination has a drive and the sizes of the
// two differ (a missing file counts as 0); the folder is created first and compressed when
// compress is set. Nothing is reported.
void CopyFileIfChanged(std::string_view source, std::string_view destination, bool compress);

// The full path of a path (relative to the current folder), "." and ".." resolved; the path as
// given when it cannot be resolved.
std::string FullPathName(std::string_view path);
// Whether a path lies inside folder (both resolved to full paths first; letter case ignored),
// or is folder itself.
bool LiesWithin(std::string_view path, std::string_view folder);

// The file's SHA-256 in lower-case hexadecimal; '' when the file cannot be read.
std::string FileSha256(std::string_view path);

}  // namespace pkw
