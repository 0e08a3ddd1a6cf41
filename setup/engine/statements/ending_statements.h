#pragma once
// Statements that end the install script early: "Terminate Install", "Terminate with Exit
// Code", "Reboot Computer" and "Reboot and Resume". All leave through the run's normal exit
// step, so clean-up and the state save happen as after the last statement.
#include <string>
#include <string_view>

namespace pkw {

// The exit code of "Terminate with Exit Code": the integer value of the expanded text, 0 when
// it is no integer.
int ExitCodeFromText(std::string_view expanded);

// The command the Run value holds: the program in double quotes, then a blank and the
// command-line tail when there is one.
std::string ResumeCommand(std::string_view program, std::string_view commandLineTail);

// The Run value's name for a product code: its first eight hexadecimal digits ("{CAFBA073-..."
// gives "CAFBA073"); '' unless the code is a well-formed braced GUID.
std::string ResumeValueName(std::string_view productCode);

}  // namespace pkw
