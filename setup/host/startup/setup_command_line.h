#pragma once
// The setup program's command line: silent switches, value switches, NAME=VALUE overrides of
// script variables, and the tail that is handed on when the setup restarts itself.
//
//   setup.exe [/s | /qn] [/l=LOG] [/g=PACKAGE] [/m=PACKAGE] [/p=FOLDER] [update | updatesetup]
//             [NAME=VALUE ...]
#include <string>
#include <string_view>
#include <vector>

namespace pkw {

struct SetupCommandLine {
  std::string tail;               // the command line without the program path
  bool silent = false;            // switch "s" or "qn"
  bool update = false;            // switch "update" or "updatesetup": no start-up windows
  std::string logFile;            // "/l=" or "-l=", lower case
  std::string gpoPackage;         // "/g="
  std::string sfxPackage;         // "/m="
  std::string installedSetupDir;  // "/p=" or "-p="
  // NAME, VALUE, NAME, VALUE ... in argument order; names upper case.
  std::vector<std::string> overrides;
};

// The command line after the program path: a quoted path ends two characters after its
// closing quote; an unquoted one at its first blank ('' when it has none).
std::string SetupCommandLineTail(std::string_view commandLine);

// An argument that starts with "-" or "/" and whose rest equals name, ignoring case.
bool SetupHasSwitch(const std::vector<std::string>& args, std::string_view name);

// The value of the first argument (lower-cased) that holds one of the keys anywhere: that
// argument without its first three characters. '' when none does.
std::string SetupSwitchValue(const std::vector<std::string>& args, std::initializer_list<std::string_view> keys);

// args are arguments 1 and up, split as the class library splits them.
SetupCommandLine ParseSetupCommandLine(std::string_view commandLine);

}  // namespace pkw
