/*
 * Forwards each installer query and action to msi.dll or to the package-editing and run functions
 * of the same names. The product state is returned as msi.dll's own code, and the package code
 * comes back as text.
 */
#include "msi/install_system_win.h"

#include <windows.h>

#include <exception>
#include <string>

#include "msi/msi_api_win.h"
#include "msi/msi_package_edits_win.h"
#include "msi/msi_thread_win.h"

namespace pkw {

int WinInstallSystem::QueryProductState(std::string_view productCode) {
  return Msi().QueryProductStateA(std::string(productCode).c_str());
}

std::string WinInstallSystem::InstalledPackageCode(std::string_view productCode) {
  char code[260] = {};
  DWORD size = sizeof code;
  // A std::exception thrown by the call gives the same empty text as a code other than success.
  try {
    if (Msi().GetProductInfoA(std::string(productCode).c_str(), INSTALLPROPERTY_PACKAGECODE, code, &size) !=
        ERROR_SUCCESS)
      return std::string();
  } catch (const std::exception&) {
    return std::string();  // no Windows Installer: nothing is installed through it
  }
  return code;
}

int WinInstallSystem::RunWindowsInstaller(const InstallerRunRequest& request, std::string& errorText) {
  // The run's queries go to this system, not back through the host.
  return pkw::RunWindowsInstaller({host_, *this, state_}, request, errorText);
}

void WinInstallSystem::UpdateShortcutTable(std::string_view packagePath, const winlib::TStringList& triples) {
  pkw::UpdateShortcutTable(packagePath, triples);
}

void WinInstallSystem::UpdateProgIdTable(std::string_view packagePath, const winlib::TStringList& triples) {
  pkw::UpdateProgIdTable(packagePath, triples);
}

}  // namespace pkw
