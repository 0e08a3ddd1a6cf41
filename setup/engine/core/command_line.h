#pragma once
// Arguments of a command line as the class library splits it.
#include <string>
#include <string_view>

namespace pkw {

// Argument index of a whole command line (0 is the program as written there): arguments are
// separated by blanks and control characters; double quotes group blanks into an argument and
// are dropped, with no escape for a quote; an argument that is "" alone is skipped. '' past the
// last argument.
std::string ParamStrFromCommandLine(std::string_view commandLine, int index);

}  // namespace pkw
