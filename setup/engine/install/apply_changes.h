#pragma once
// "Apply Changes" and "Apply Patch": the sources found, the recorded state handed to one
// Windows Installer run, the result variables, and after success the engine cache, state files
// and registry entries of the installed instance (or their removal).
#include <string>
#include <string_view>

#include "core/engine_state.h"

namespace pkw {

class IHost;
class IRegistry;

// The folder of an "UninstallString": the first double quote removed and everything from the
// next one on; with trailing backslash, '' when nothing remains.
std::string FolderOfUninstallString(std::string_view uninstallString);

// InstalledSetupDir := the installed instance's setup folder from its uninstall entry (under
// the hive ALLUSERS names, key TITLE), '' when there is none; "/p=" overrides it.
void FindInstalledSetupDir(EngineState& state, IRegistry& registry);

// True when the folder (with trailing backslash) holds the file named after the product code
// the script started with: the setup sources of this product.
bool HoldsSetupIdentity(IHost& host, const EngineState& state, std::string_view folder);

// The patch that ships beside a package: the package path with the extension ".msp".
std::string PatchPathOf(std::string_view packagePath);

// "ERROR", "CANCEL", "COMPLETE", "REBOOT" for -1, 0, 1, 2.
std::string InstallerResultText(int result);

}  // namespace pkw
