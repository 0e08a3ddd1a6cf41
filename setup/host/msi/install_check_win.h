#pragma once
// The install run's own checks on the real system: the package's files against the target's
// free disk space before a first install, and the installed key files afterwards.
#include <string>
#include <string_view>

namespace pkw {

// The reason a first install cannot fit on the target's disk; '' when it fits or cannot be
// told (the package unreadable, no existing folder on the target's path).
std::string TargetSpaceShortfall(const std::string& packagePath, std::string_view targetDir);

// The reason the product's install is broken (a key file missing or cut short); '' when sound.
std::string BrokenInstall(const std::string& packagePath, const std::string& productCode);

}  // namespace pkw
