#include "installed_state.h"

#include "host.h"

// Placeholder: the installed state is being built.
namespace pkw {

std::string GetEngineCacheRoot(IInstallSystem&, bool) { return std::string(); }
void BootStrap(IHost&, std::string_view) {}
void TakeOverPatchedInstance(IHost&, std::string_view) {}
std::string InstalledLanguageFile(IHost&, std::string_view) { return std::string(); }
void SaveInstalledState(IHost&, std::string_view) {}
void RegisterStateStatements() {}

}  // namespace pkw
