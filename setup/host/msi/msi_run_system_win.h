#pragma once
// What the installer run asks of Windows besides msi.dll: the leftovers of earlier runs in
// the installer's temporary-packages list, the user the run is for, the system's text for an
// installer code, and the folders in their short form.
#include <string>
#include <string_view>

namespace pkw {

// Deletes, last first, every value of HKLM\...\Installer\TempPackages whose name contains the
// product code in upper case. Errors are ignored; an empty product code deletes nothing.
void PurgeTempPackages(std::string_view productCode);

// Domain "\" user of the process token on NT (GetUserName elsewhere); '' on any failure.
std::string CurrentUserName();

// The system's message for the code without trailing blanks, line ends and full stops; ''
// when the system has none.
std::string SystemErrorText(unsigned code);

// The folder's short (8.3) form with trailing backslash; the long form with trailing
// backslash and shortFailed set when the system cannot give one.
std::string ShortFolderPath(std::string_view folder, bool& shortFailed);

}  // namespace pkw
