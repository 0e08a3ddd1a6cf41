/*
 * Splits the raw command line into arguments once, then fills each field of SetupCommandLine from
 * them. Switches match by exact name after "-" or "/", value switches by a key found anywhere in
 * the lower-cased argument, and every other argument holding "=" becomes an override. Only the
 * tail is cut from the raw line, so it keeps the line's own quoting.
 */
#include "startup/setup_command_line.h"

#include "core/command_line.h"
#include "portable/string_list.h"

namespace pkw {

std::string SetupCommandLineTail(std::string_view line) {
  // With a quoted path, e.g. "C:\a b\setup.exe" /s, the opening quote is dropped and the closing
  // quote is found at 16, so the tail starts at 18 ("/s"), past the quote and the one blank after
  // it.
  if (!line.empty() && line.front() == '"') {
    line.remove_prefix(1);
    const size_t quote = line.find('"');
    // No closing quote, or nothing after it, gives an empty tail.
    if (quote == std::string_view::npos || quote + 2 > line.size()) return {};
    return std::string(line.substr(quote + 2));
  }
  const size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return {};
  return std::string(line.substr(blank + 1));
}

bool SetupHasSwitch(const std::vector<std::string>& args, std::string_view name) {
  // The size above 1 keeps a lone "-" or "/" from matching, and "/S" and "-s" both match the name
  // "s".
  for (const std::string& a : args)
    if (a.size() > 1 && (a[0] == '-' || a[0] == '/') && winlib::AnsiSameText(std::string_view(a).substr(1), name))
      return true;
  return false;
}

std::string SetupSwitchValue(const std::vector<std::string>& args, std::initializer_list<std::string_view> keys) {
  for (const std::string& a : args) {
    const std::string lower = winlib::AnsiLowerCase(a);
    // Only the first argument in order that holds a key counts, and its value comes back
    // lower-cased: "/L=C:\Logs\Setup.txt" gives "c:\logs\setup.txt".
    for (std::string_view key : keys)
      if (lower.find(key) != std::string::npos) return lower.substr(3);
  }
  return {};
}

SetupCommandLine ParseSetupCommandLine(std::string_view commandLine) {
  std::vector<std::string> args;
  for (int i = 1;; ++i) {
    std::string a = ParamStrFromCommandLine(commandLine, i);
    // Collection stops at the first empty argument that ParamStrFromCommandLine returns.
    if (a.empty()) break;
    args.push_back(std::move(a));
  }

  SetupCommandLine c;
  c.tail = SetupCommandLineTail(commandLine);
  c.silent = SetupHasSwitch(args, "s") || SetupHasSwitch(args, "qn");
  c.update = SetupHasSwitch(args, "update") || SetupHasSwitch(args, "updatesetup");
  c.gpoPackage = SetupSwitchValue(args, {"/g="});
  c.sfxPackage = SetupSwitchValue(args, {"/m="});
  c.logFile = SetupSwitchValue(args, {"/l=", "-l="});
  c.installedSetupDir = SetupSwitchValue(args, {"/p=", "-p="});
  for (const std::string& a : args) {
    // Every switch is skipped here, so "/l=x" never becomes an override.
    if (a[0] == '/' || a[0] == '-') continue;
    const size_t eq = a.find('=');
    if (eq == std::string::npos || eq == 0) continue;  // "=x" names no variable
    // Only the name is upper-cased: "InstallDir=C:\App" adds "INSTALLDIR" and then "C:\App".
    c.overrides.push_back(winlib::AnsiUpperCase(std::string_view(a).substr(0, eq)));
    c.overrides.push_back(a.substr(eq + 1));
  }
  return c;
}

}  // namespace pkw
