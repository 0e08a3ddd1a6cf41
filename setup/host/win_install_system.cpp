/*
 * Defines the WinInstallSystem members so that every call fails or does nothing. Members returning
 * bool give false, members returning int give -1, string and list results come back empty, and
 * void members return without effect. No output parameter is written, so a caller checking the
 * result sees a failure and finds its strings and lists untouched.
 */
#include "win_install_system.h"

// Placeholder bodies: replaced by the real implementation.
namespace pkw {

bool WinInstallSystem::FolderExists(std::string_view) { return false; }
bool WinInstallSystem::ReadLines(std::string_view, winlib::TStringList&) { return false; }
bool WinInstallSystem::WriteLines(std::string_view, const winlib::TStringList&) { return false; }
bool WinInstallSystem::RemoveFile(std::string_view) { return false; }
bool WinInstallSystem::CopyFileOver(std::string_view, std::string_view) { return false; }
bool WinInstallSystem::ForceFolders(std::string_view) { return false; }
bool WinInstallSystem::RemoveEmptyFolder(std::string_view) { return false; }
bool WinInstallSystem::RemoveFolderTree(std::string_view) { return false; }
bool WinInstallSystem::MoveFolder(std::string_view, std::string_view) { return false; }
void WinInstallSystem::DeleteAtReboot(std::string_view) {  }
void WinInstallSystem::SetHidden(std::string_view) {  }
void WinInstallSystem::CompressPath(std::string_view, bool) {  }
std::vector<std::string> WinInstallSystem::ListFiles(std::string_view) { return {}; }
bool WinInstallSystem::BrowseForFolder(std::uintptr_t, std::string_view, std::string&) { return false; }
// The folder id is ignored, and an empty path comes back for every id.
std::string WinInstallSystem::SpecialFolder(int) { return std::string(); }
// -1 is returned, which no real major version can be.
int WinInstallSystem::OsMajorVersion() { return -1; }
bool WinInstallSystem::IsWow64() { return false; }
std::string WinInstallSystem::NewGuidUpper() { return std::string(); }
void WinInstallSystem::DisableFsRedirection() {  }
void WinInstallSystem::RevertFsRedirection() {  }
bool WinInstallSystem::ReadRegistryString(RegistryRoot, std::string_view, std::string_view, std::string&) { return false; }
void WinInstallSystem::WriteRegistryString(RegistryRoot, std::string_view, std::string_view, std::string_view) {  }
void WinInstallSystem::DeleteRegistryTree(RegistryRoot, std::string_view) {  }
// The product code is ignored, and -1 is returned as the state.
int WinInstallSystem::QueryProductState(std::string_view) { return -1; }
std::string WinInstallSystem::InstalledPackageCode(std::string_view) { return std::string(); }
// -1 is returned as the exit code, and the error text is left as the caller passed it.
int WinInstallSystem::RunWindowsInstaller(const InstallerRunRequest&, std::string&) { return -1; }
void WinInstallSystem::UpdateShortcutTable(std::string_view, const winlib::TStringList&) {  }
void WinInstallSystem::UpdateProgIdTable(std::string_view, const winlib::TStringList&) {  }

}  // namespace pkw
