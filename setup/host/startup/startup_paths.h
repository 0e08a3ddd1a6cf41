#pragma once
// Folders the setup program picks at start-up.
#include <functional>
#include <string>
#include <string_view>

namespace pkw {

// The support folder of this run: tempDir + "pkw" + N + "\" for the smallest N >= 1 whose
// folder does not exist yet (tempDir ends with a backslash). Gives up with '' after
// kMaxSupportDirTries taken numbers.
inline constexpr int kMaxSupportDirTries = 100000;
std::string ChooseSupportDir(std::string_view tempDir, const std::function<bool(const std::string&)>& folderExists);

}  // namespace pkw
