#include "core/target_paths.h"

#include "core/folder_guard.h"
#include "core/path_text.h"

namespace pkw {

std::string WhyNotToWriteAt(std::string_view path) {
  if (IsAbsolutePath(path)) return std::string();
  return "no full path with a drive or a share: the folder the setup was started from would decide where";
}

std::string WhyNotToExtractInto(std::string_view folder) {
  if (std::string why = WhyNotToWriteAt(folder); !why.empty()) return why;
  // Resolved as the system resolves it: the archive's names are joined to what it names.
  if (IsDriveOrShareRoot(FullPathName(folder, ""))) return "a drive or share root";
  return std::string();
}

}  // namespace pkw
