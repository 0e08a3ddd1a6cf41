#pragma once
// The file side both download clients share.
#include <string_view>

namespace pkw {

// Creates the folder that will hold the file (and its parents); true when it exists.
bool CreateFolderOf(std::string_view file);

}  // namespace pkw
