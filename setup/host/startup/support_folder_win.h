#pragma once
// The removal of the setup's own support folder, whatever the archive put in it: entries
// nested deeper than an 8-bit path reaches are removed by their long form.
#include <string_view>

namespace pkw {

// Removes the folder with everything below it; a link inside is neither followed nor removed
// (it keeps its folder), and a folder that is itself a link, or a drive or share root, is
// refused. True when the folder is gone.
bool RemoveSupportFolder(std::string_view folder);

// Unmaps every program image mapped from a file below the folder, for the end of a crashed
// process only: a library the loader still holds (one that crashed in its own start, with the
// loader's lock taken) can neither be freed nor deleted, and nothing may run in it afterwards.
void UnmapImagesFrom(std::string_view folder);

}  // namespace pkw
