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

}  // namespace pkw
