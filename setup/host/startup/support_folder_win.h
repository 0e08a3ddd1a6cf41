#pragma once
// The removal of the setup's own support folder, whatever the archive put in it: entries
// nested deeper than an 8-bit path reaches are removed by their long form.
#include <string_view>

namespace pkw {

// Removes the folder with everything below it; a link inside is neither followed nor removed
// (it keeps its folder), and a folder that is itself a link, or a drive or share root, is
// refused. True when the folder is gone.
bool RemoveSupportFolder(std::string_view folder);

// The removal at the end of the run: tried again for a few seconds while something still holds
// the folder (a program started during the run that has it as its current folder, say); when
// it still does not go, one log line names what is left. True when the folder is gone.
bool RemoveSupportFolderAtEnd(std::string_view folder);

// Unmaps every program image mapped from a file below the folder, for the end of the process
// only, when no thread can run in them any more: a library the loader still holds (one that
// crashed in its own start with the loader's lock taken, or one its plug-in pinned) can neither
// be freed nor deleted.
void UnmapImagesFrom(std::string_view folder);

// Whether a program image is mapped from a file below the folder.
bool ImagesMappedFrom(std::string_view folder);

}  // namespace pkw
