#pragma once
// What a direct program start hands the system, built as text so that its rules are tested
// without it: the quoted program, the command line, the environment block and the show
// command; and the wipe of a password once it has been used.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pkw {

// The text in double quotes; none when it holds a double quote or a NUL, which would end the
// quoted argument and let the rest become further arguments or another program.
std::optional<std::string> QuotedArgument(std::string_view text);

// The program in double quotes, one blank, then the parameters as written (the blank also when
// there are none). None when the program cannot be quoted (QuotedArgument).
std::optional<std::string> RunAsCommandLine(std::string_view program, std::string_view parameters);

// The environment text's lines (CR LF between them) as a block for the new process: each line
// followed by one NUL, the block ended by a second NUL. Leading empty lines are dropped; an
// empty line after others ends the block there. None for an empty text: the program inherits
// the setup's environment.
std::optional<std::string> RunAsEnvironmentBlock(std::string_view text);

// The show command for a show mode: 0 SW_SHOW, 1 SW_HIDE, 2 SW_SHOWMAXIMIZED, 3
// SW_SHOWMINIMIZED, 4 SW_SHOWMINNOACTIVE; any other mode SW_HIDE.
int RunAsShowCommand(int32_t showMode);

// Overwrites the text's characters before it is emptied, so that a password leaves no copy in
// memory the text owned.
void WipeText(std::string& text);

}  // namespace pkw
