/*
 * Turns the install checks' facts into a failure reason, or none: the bytes needed against the
 * bytes free, and each read-back key file against its packaged size.
 */
#include "msi/install_check.h"

namespace pkw {

std::optional<std::string> DiskSpaceShortfall(std::string_view targetDir, uint64_t needed, uint64_t available) {
  // Equal counts fit: 100 needed with 100 free gives none.
  if (needed <= available) return std::nullopt;
  return "The package's files need " + std::to_string(needed) + " bytes, the disk of \"" + std::string(targetDir) +
         "\" has " + std::to_string(available) + " bytes free";
}

std::optional<std::string> BrokenKeyFile(const std::vector<InstalledKeyFile>& files) {
  for (const InstalledKeyFile& file : files) {
    // Stops at the first unsound file in the list, so only its reason is returned.
    if (!file.found) return "The installed file \"" + file.path + "\" is missing";
    if (file.size != file.packagedSize && !file.versioned)
      return "The installed file \"" + file.path + "\" holds " + std::to_string(file.size) +
             " bytes where the package holds " + std::to_string(file.packagedSize) + "; is the disk full?";
  }
  return std::nullopt;
}

}  // namespace pkw
