#pragma once
// What the setup checks around an install run by itself, because the installer's answer alone
// is not enough: a target disk that fills up during the run can leave files cut short while
// the installer still reports success. Before a first install the package's files must fit on
// the target's disk; after it every component's key file the installer reported as installed
// must hold what the package gave it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pkw {

// The reason to refuse the run when the package's files need more than the disk has free;
// none when they fit.
std::optional<std::string> DiskSpaceShortfall(std::string_view targetDir, uint64_t needed, uint64_t available);

// A component's key file after the run.
struct InstalledKeyFile {
  std::string path;
  uint64_t packagedSize = 0;  // the package's File table
  bool found = false;         // the file is there
  uint64_t size = 0;
  bool versioned = false;  // the file there carries a version resource (asked when the size differs)
};

// The reason the install of a product that was not installed before is broken: a key file
// that is not there, or one whose size differs from the package's. A file with a version
// resource of its own may be another version the installer kept, and is not judged by its
// size; a file cut short has lost its resource. None when every file is sound.
std::optional<std::string> BrokenKeyFile(const std::vector<InstalledKeyFile>& files);

}  // namespace pkw
