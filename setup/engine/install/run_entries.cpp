/*
 * Manages the setup's entries under Windows's own keys. It builds the resume command and names its
 * Run value after the product code, deletes and writes that value, and reads the product's
 * uninstall command, choosing the machine or user hive by a flag.
 */
#include "install/run_entries.h"

#include <exception>

#include "core/guid_text.h"
#include "seams/host.h"

namespace pkw {

std::string ResumeCommand(std::string_view program, std::string_view commandLineTail) {
  // The quotes keep a program path with blanks as one token: "C:\A B\s.exe" with tail "/x" gives
  // "\"C:\A B\s.exe\" /x".
  std::string command = "\"" + std::string(program) + "\"";
  if (!commandLineTail.empty()) command += " " + std::string(commandLineTail);
  return command;
}

std::string ResumeValueName(std::string_view productCode) {
  // The offset of 1 skips the opening brace, so "{CAFBA073-..." yields the first eight digits.
  return IsBracedGuid(productCode) ? std::string(productCode.substr(1, 8)) : std::string();
}

namespace {

RegistryRoot Hive(bool machineHive) { return machineHive ? RegistryRoot::LocalMachine : RegistryRoot::CurrentUser; }

}  // namespace

void RemoveResumeEntry(IHost& host, std::string_view valueName) {
  // Both hives are cleaned, whichever one the value was written to.
  for (RegistryRoot root : {RegistryRoot::CurrentUser, RegistryRoot::LocalMachine})
    host.Registry().DeleteRegistryValue(root, kRunKeyPath, valueName);
}

void WriteResumeEntry(IHost& host, std::string_view valueName, std::string_view command, bool machineHive) {
  try {
    host.Registry().WriteRegistryString(Hive(machineHive), kRunKeyPath, valueName, command);
  } catch (const std::exception& e) {
    // The error is only logged and not passed on.
    host.Log(std::string("  Unable to write the resume entry: ") + e.what());
  }
}

std::string ReadUninstallString(IHost& host, std::string_view title, bool machineHive) {
  std::string value;
  // The key path ends with a backslash, so the title is appended directly as the subkey name.
  if (!host.Registry().ReadRegistryString(Hive(machineHive), std::string(kUninstallKeyPath) + std::string(title),
                                          "UninstallString", value))
    value.clear();
  return value;
}

}  // namespace pkw
