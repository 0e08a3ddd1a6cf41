#pragma once
// The removal of the setup's own support folder, whatever the archive put in it: entries
// nested deeper than an 8-bit path reaches are removed by their long form.
#include <string_view>

namespace pkw {

// Removes the folder with everything below it; a link inside is neither followed nor removed
// (it keeps its folder), and a folder that is itself a link, or a drive or share root, is
// refused. True when the folder is gone.
bool RemoveSupportFolder(std::string_view folder);

}  // namespace pkw
