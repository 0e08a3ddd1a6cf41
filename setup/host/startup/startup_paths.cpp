/*
 * Tries tempDir + "pkw1", "pkw2" and so on through createFolder until one is created, returning it
 * with a closing backslash: "C:\Temp\" gives "C:\Temp\pkw1\".
 */
#include "startup/startup_paths.h"

namespace pkw {

std::string CreateSupportDir(std::string_view tempDir,
                             const std::function<FolderCreation(const std::string&)>& createFolder) {
  for (int n = 1; n <= kMaxSupportDirTries; ++n) {
    std::string dir = std::string(tempDir) + "pkw" + std::to_string(n);
    switch (createFolder(dir)) {
      case FolderCreation::Created:
        return dir + "\\";
      case FolderCreation::NameTaken:
        continue;
      case FolderCreation::Failed:
        // A failure other than a taken name ends the search at once.
        return {};
    }
  }
  return {};
}

}  // namespace pkw
