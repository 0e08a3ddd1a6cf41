#include "startup/startup_paths.h"

namespace pkw {

std::string ChooseSupportDir(std::string_view tempDir, const std::function<bool(const std::string&)>& folderExists) {
  for (int n = 1; n <= kMaxSupportDirTries; ++n) {
    std::string dir = std::string(tempDir) + "pkw" + std::to_string(n);
    if (!folderExists(dir)) return dir + "\\";
  }
  return {};
}

}  // namespace pkw
