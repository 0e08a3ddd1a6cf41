#pragma once
// Folders the setup program picks at start-up.
#include <functional>
#include <string>
#include <string_view>

namespace pkw {

// What one attempt to create a folder found.
enum class FolderCreation { Created, NameTaken, Failed };

// Creates the support folder of this run: tempDir + "pkw" + N + "\" for the smallest N >= 1
// whose name is free (tempDir ends with a backslash). Any existing name is passed over,
// whatever it is: a folder, a file, a link to nothing. The folder is made in the same step
// that finds the name free, so no other process can take it in between. Gives up with '' on
// the first failure that is not a taken name, and after kMaxSupportDirTries taken names.
inline constexpr int kMaxSupportDirTries = 100000;
std::string CreateSupportDir(std::string_view tempDir,
                             const std::function<FolderCreation(const std::string&)>& createFolder);

}  // namespace pkw
