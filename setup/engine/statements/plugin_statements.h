#pragma once
// Commands carried out by plug-in libraries: the library found by media mode, all variables
// handed to its "RunTimeExecute" on a worker thread, its progress shown and its cancel
// answered, and the whole variable set it returns taken back.
#include <cstdint>
#include <string>
#include <string_view>

#include "seams/plugins.h"

namespace pkw {

struct TScriptRun;

// The result of a plug-in that failed or could not be called.
inline constexpr int32_t kPluginFailed = -1;

// Loads the library, asks RunTimeExecute for its output's length, then calls it again with a
// buffer of length + 1 bytes and unloads it. The result is that of the first call; kPluginFailed
// when the library cannot be loaded, lacks the export, or its first call fails. output receives
// the text up to the buffer's first NUL, '' when the second call fails or writes past the
// length it claimed (the buffer is a heap block of its own with guard space behind it).
int32_t RunPlugin(IPlugins& plugins, std::uintptr_t window, std::string_view path, const std::string& variables,
                  const std::string& input, const PluginProgress& progress, int32_t* data, std::string& output);

// A statement whose command is one of the script's plug-in commands.
void RunPluginCommand(TScriptRun& run);

}  // namespace pkw
