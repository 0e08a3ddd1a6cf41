/*
 * Creates a file's folder when needed; a name without a folder part counts as done.
 */
#include "web/download_files_win.h"

#include "core/path_text.h"
#include "system/file_utils_win.h"

namespace pkw {

bool CreateFolderOf(std::string_view file) {
  const std::string_view folder = ExtractFolderPart(file);
  return folder.empty() || ForceFolders(folder);
}

}  // namespace pkw
