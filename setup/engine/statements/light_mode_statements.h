#pragma once
// The light-mode program's steps, apart from the statement that runs them.
#include <string>
#include <string_view>

#include "seams/host.h"

namespace pkw {

// The names a light-mode run gives its files beside the given file F.
inline constexpr std::string_view kLightModeBuilding = ".to";     // the program while it is built
inline constexpr std::string_view kLightModeMovedAside = ".nox";  // F while the program runs

// The result of a run whose light-mode program could not be built.
inline constexpr int kLightModeBuildFailed = -1;

// A run that was killed before it put F back left it moved aside, with the light-mode program
// of it (or nothing, between the two moves) at F: that F goes back. True when nothing is left
// moved aside; false, touching nothing, when something else took F's name meanwhile.
bool RestoreMovedAsideFile(IFiles& files, ILightMode& system, std::string_view file);

// The light-mode program of F built beside it and put in F's place, F moved aside. Every
// failed step is undone: false leaves F where and as it was.
bool BuildLightModeSetup(IFiles& files, ILightMode& system, std::string_view file);

// The light-mode program deleted and F put back; false when F stays moved aside.
bool PutBackGivenFile(IFiles& files, std::string_view file);

}  // namespace pkw
