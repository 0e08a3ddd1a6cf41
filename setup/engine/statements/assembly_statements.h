#pragma once
// The .NET tools' command lines, apart from the statements that run them.
#include <optional>
#include <string>
#include <string_view>

namespace pkw {

// The version 2.0 tool, then the version 1.1 tool, below the Windows folder.
inline constexpr std::string_view kFramework20 = "Microsoft.NET\\Framework\\v2.0.50727\\";
inline constexpr std::string_view kFramework11 = "Microsoft.NET\\Framework\\v1.1.4322\\";

// The text in double quotes; none when it holds a double quote or a NUL, which would end the
// quoted argument and let the rest become further arguments.
std::optional<std::string> QuotedArgument(std::string_view text);

}  // namespace pkw
