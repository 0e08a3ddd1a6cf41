#pragma once
// The system information statements' answers, apart from the statements that write them.
#include <string>
#include <string_view>

#include "core/engine_state.h"
#include "seams/host.h"

namespace pkw {

// The value "Get System Settings" writes for a kind; '' for a kind outside 0..75.
std::string SystemSettingValue(IHost& host, const EngineState& state, int kind);
// "Get OS or SP Level": the version's short name, or the service-pack number.
std::string OsLevelName(const OsVersionInfo& version);
int ServicePackNumber(std::string_view servicePackText);
// GetVersionExA's answer with Windows 98 Second Edition reported as 4.11.
OsVersionInfo OsVersionOf(ISystemProbes& probes);
// A shell folder (CSIDL) with a trailing backslash; '' when the system has none. The program
// files and common files folders come from the machine's own record first, read in the
// engine's registry view, so that 64-bit mode finds the 64-bit folders.
std::string GetSpecialFolder(const EngineState& state, ISystemProbes& probes, IRegistry& registry, int csidl);
// "Get Folder Location": the folder of a kind with a trailing backslash; '' for a kind outside
// 0..27 or a folder the system does not have.
std::string FolderLocation(IHost& host, const EngineState& state, int kind, bool allUsers);

}  // namespace pkw
