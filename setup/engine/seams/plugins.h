#pragma once
// Plug-in libraries as the engine reaches them: a library loaded by its full path and its
// "RunTimeExecute" export called. The engine keeps the two-call protocol, the worker thread and
// the variables; the setup program loads and calls (setup/host/system/plugins_win), and the
// tests pass libraries of their own.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace pkw {

// A progress report of a running plug-in (its text and position); answers false once the
// plug-in should stop.
using PluginProgress = std::function<bool(std::string_view text, int32_t position)>;

// One loaded plug-in library; unloaded when the object ends.
class IPluginLibrary {
 public:
  virtual ~IPluginLibrary() = default;
  // One call of RunTimeExecute with NUL-terminated texts; an empty buffer asks for the output's
  // length (the plug-in gets a null pointer). The plug-in gets the buffer's bytes to write into
  // and what it writes there comes back; nothing it writes past them, nor past the four bytes
  // of the data word, reaches the caller's memory. The plug-in's result, or none when an error was raised inside the call (an access
  // violation, a write past the buffer, an exception the plug-in let out).
  virtual std::optional<int32_t> Execute(std::uintptr_t window, const char* variables, const char* input,
                                         const PluginProgress& progress, int32_t* data, std::span<char> buffer) = 0;
};

class IPlugins {
 public:
  virtual ~IPlugins() = default;
  // The library at the full path with its RunTimeExecute export; null when it cannot be loaded
  // or lacks the export.
  virtual std::unique_ptr<IPluginLibrary> LoadPlugin(std::string_view path) = 0;
};

}  // namespace pkw
