#pragma once
// The .NET tools' command lines, apart from the statements that run them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pkw {

struct TScriptRun;

// The version 2.0 tool, then the version 1.1 tool, below the Windows folder.
inline constexpr std::string_view kFramework20 = "Microsoft.NET\\Framework\\v2.0.50727\\";
inline constexpr std::string_view kFramework11 = "Microsoft.NET\\Framework\\v1.1.4322\\";

// The tool run hidden in folder and waited for: its exit code, -1 when it does not start. A
// PROGRESS that is no number shows position 0: the tool statements report no failure.
int32_t RunTool(TScriptRun& run, const std::string& tool, std::string_view parameters, std::string_view folder);

}  // namespace pkw
