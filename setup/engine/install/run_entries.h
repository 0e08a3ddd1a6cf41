#pragma once
// The setup's entries under Windows's own keys: the resume-after-reboot value under the Run
// key, and the uninstall entry's command. Read and written through the registry seam.
#include <string>
#include <string_view>

namespace pkw {

class IHost;

inline constexpr char kRunKeyPath[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\";
inline constexpr char kUninstallKeyPath[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// The command the Run value holds: the program in double quotes, then a blank and the
// command-line tail when there is one.
std::string ResumeCommand(std::string_view program, std::string_view commandLineTail);

// The Run value's name for a product code: its first eight hexadecimal digits ("{CAFBA073-..."
// gives "CAFBA073"); '' unless the code is a well-formed braced GUID.
std::string ResumeValueName(std::string_view productCode);

// Deletes the resume value of this name from the user's and then the machine's Run key; a
// value that is not there is no error.
void RemoveResumeEntry(IHost& host, std::string_view valueName);
// Writes the resume value (the command that starts the setup again) under the machine's or
// the user's Run key. A failure is logged; the restart goes on without it.
void WriteResumeEntry(IHost& host, std::string_view valueName, std::string_view command, bool machineHive);
// "UninstallString" of the product's uninstall key; '' when it cannot be read.
std::string ReadUninstallString(IHost& host, std::string_view title, bool machineHive);

}  // namespace pkw
