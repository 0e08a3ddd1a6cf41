#pragma once
// Plug-in libraries on Windows: loaded by full path with the dependency search limited to the
// library's own folder and the system folder, "RunTimeExecute" called on a thread of its own so
// that a fault inside the plug-in ends only that call, and unloaded when the engine lets go.
// Once a call thread had to be ended without its thread end (its stack ran out), no library is
// loaded any more: every later call fails at once, logged, as a faulted call.
#include <windows.h>

#include <memory>
#include <string_view>

#include "seams/plugins.h"

namespace pkw {

class WinPlugins : public IPlugins {
 public:
  std::unique_ptr<IPluginLibrary> LoadPlugin(std::string_view path) override;
};

// For the end of the process on a crash alone: unloads the library of the plug-in call in
// progress (its detach code runs), so that the support folder holding it can be removed.
void UnloadPluginAfterCrash();

}  // namespace pkw
