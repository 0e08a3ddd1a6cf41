#include "statements/plugin_statements.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "core/engine_state.h"
#include "core/errors.h"
#include "core/path_text.h"
#include "core/variables.h"
#include "install/apply_changes.h"
#include "install/recorded_actions.h"
#include "messages/messages.h"
#include "portable/scope_exit.h"
#include "portable/threads.h"
#include "script/statements_registry.h"
#include "script/script_run.h"
#include "seams/host.h"

namespace pkw {

namespace {

// A plug-in statement's parameters (plug-ins are not in the catalogue): what the plug-in is
// handed, then its library.
constexpr int kPluginInput = 1;
constexpr int kPluginLibrary = 2;
constexpr std::string_view kMissingLibraryText =
    "Unable to load plug-in library. Please rebuild your project and make sure all required plug-ins are "
    "installed.\r\rAction skipped";

// The plug-in's output buffer: its own heap block, never storage inside an object on a thread's
// stack, with guard space behind it. A plug-in that writes more than it claimed overwrites the
// guard rather than memory of the setup's, and its answer is refused.
class PluginOutputBuffer {
 public:
  explicit PluginOutputBuffer(size_t length) : size_(length + 1), bytes_(size_ + kGuardSize, kGuardByte) {
    std::fill_n(bytes_.begin(), size_, '\0');
  }
  // The claimed length, its NUL and the guard.
  std::span<char> Bytes() { return bytes_; }
  // The text up to its first NUL; none when the guard was written to.
  std::optional<std::string> Text() const {
    if (std::any_of(bytes_.begin() + static_cast<std::ptrdiff_t>(size_), bytes_.end(),
                    [](char c) { return c != kGuardByte; }))
      return std::nullopt;
    const auto end = std::find(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(size_), '\0');
    return std::string(bytes_.begin(), end);
  }

 private:
  static constexpr size_t kGuardSize = 64 * 1024;
  static constexpr char kGuardByte = '\x5A';
  size_t size_;
  std::vector<char> bytes_;
};

// What one plug-in statement hands to its worker and takes back; written before the worker
// starts and read after it has ended.
struct PluginCall {
  std::string PluginDllPath;
  std::string PluginVariables;
  std::string PluginInput;
  std::uintptr_t PluginWindow = 0;
  // The word the plug-ins keep from call to call, in the engine state.
  int32_t* PluginData = nullptr;
  std::string PluginOutput;
  std::atomic<bool> PluginFinished{false};
  std::exception_ptr failure;  // raised again on the main thread
};

// The worker that calls the plug-in; started by its constructor, joined by its destructor.
class TScriptThread {
 public:
  TScriptThread(IHost& host, IDialogs& dialogs, PluginCall& call)
      : host_(host), plugins_(host.Plugins()), dialogs_(dialogs), call_(call), thread_([this] { Execute(); }) {}
  TScriptThread(const TScriptThread&) = delete;
  TScriptThread& operator=(const TScriptThread&) = delete;

  // The terminate request: the plug-in sees it as the answer 0 of its progress callback.
  void Terminate() { terminated_ = true; }

 private:
  void Execute() {
    call_.PluginOutput.clear();
    try {
      const PluginProgress progress = [this](std::string_view text, int32_t position) {
        return PluginProgressCallback(text, position);
      };
      const int32_t result = RunPlugin(plugins_, call_.PluginWindow, call_.PluginDllPath, call_.PluginVariables,
                                       call_.PluginInput, progress, call_.PluginData, call_.PluginOutput);
      // A failed plug-in leaves the variables as they were.
      if (result == kPluginFailed) call_.PluginOutput = call_.PluginVariables;
    } catch (...) {
      call_.failure = std::current_exception();
    }
    call_.PluginFinished = true;
    host_.WakeMainThread();
  }

  // Runs on the plug-in's thread.
  bool PluginProgressCallback(std::string_view text, int32_t position) {
    dialogs_.SetProgressVariables(text, position, 100, 1);
    return !terminated_;
  }

  IHost& host_;
  IPlugins& plugins_;
  IDialogs& dialogs_;
  PluginCall& call_;
  std::atomic<bool> terminated_{false};
  winlib::WorkerThread thread_;  // last: starts once the members above are set, joined first
};

std::string MediaLibraryPath(const SetupPaths& paths, std::string_view block, std::string_view library) {
  return paths.MediaRootDir + std::string(block) + std::string(library);
}

// Media mode 3: the setup sources asked of the user until a folder (or its "data\") holds the
// product's identity file. False when cancelled; an unattended run cancels at once.
bool BrowseForSources(IHost& host, EngineState& state) {
  while (!state.run.SilentMode) {
    std::string folder;
    if (!host.Dialogs().BrowseForFolder(host.Dialogs().ActiveWindowHandle(), state.messages.Text(kMessageLocateSources),
                                        folder))
      return false;
    folder = IncludeBackslash(folder);
    if (!HoldsSetupIdentity(host, state, folder)) folder += "data\\";
    if (HoldsSetupIdentity(host, state, folder)) {
      state.paths.SetupDataDir = folder;
      state.paths.MediaRootDir = folder;
      return true;
    }
  }
  return false;
}

// Media mode 3 when the library is not under the media root: the installed setup's folder,
// then the sources the user points to.
std::string InstalledSourcesLibraryPath(IHost& host, EngineState& state, std::string_view block,
                                        std::string_view library) {
  SetupPaths& paths = state.paths;
  FindInstalledSetupDir(state, host.Registry());
  if (HoldsSetupIdentity(host, state, paths.SetupDataDir)) paths.InstalledSetupDir = paths.SetupDataDir;
  // Without a folder the path would be relative to whatever the current folder is.
  if (!paths.InstalledSetupDir.empty()) paths.SetupDataDir = paths.MediaRootDir = paths.InstalledSetupDir;
  std::string path = MediaLibraryPath(paths, block, library);
  if (host.Files().FileExists(path)) return path;
  if (!BrowseForSources(host, state)) throw Exception(state.messages.Text(kMessageSourcesNotFound));
  return MediaLibraryPath(paths, block, library);
}

// The library's full path; '' when the run ends because its web media block is missing.
std::string PluginLibraryPath(TScriptRun& run) {
  const std::string& block = run.Current().media;
  const std::string library = run.Param(kPluginLibrary);
  // The support folder holds the plug-ins a script uses outside media blocks.
  if (block.empty()) return run.state.paths.SupportDir + std::string(ExtractFileNamePart(library));
  if (run.script.MediaMode == Media::Web && !PrepareWebMediaForRun(run, block)) return std::string();
  std::string path = MediaLibraryPath(run.state.paths, block, library);
  if (run.script.MediaMode == Media::InstalledSources && !run.host.Files().FileExists(path))
    path = InstalledSourcesLibraryPath(run.host, run.state, block, library);
  return path;
}

void ReportMissingLibrary(TScriptRun& run) {
  if (run.state.run.SilentMode) {
    std::string line(kMissingLibraryText);
    line.replace(line.find("\r\r"), 2, " ");
    run.host.Log("    " + line);
    return;
  }
  run.host.MessageBox(run.host.Dialogs().ActiveWindowHandle(), kMissingLibraryText, run.state.messages.WindowCaption(),
                      kMbOk | kMbIconError);
}

// Runs the plug-in on its worker, handling messages meanwhile and passing a cancel on.
void RunOnWorker(TScriptRun& run, PluginCall& call) {
  IDialogs& dialogs = run.host.Dialogs();
  ISystemProbes& system = run.host.SystemProbes();
  const auto busy = WorkerBusyScope(dialogs);
  const auto redirection = FsRedirectionOffScope(system, run.state);
  SelectRegistryView(system, run.state);
  const winlib::ScopeExit view([&system, &run] { ForceRegistryView32(system, run.state); });
  {
    TScriptThread thread(run.host, dialogs, call);
    // Silent: the thread's end is waited for where it is joined.
    // A cancel that stands already is passed on before the first wait for a message.
    while (!call.PluginFinished && !run.state.run.SilentMode) {
      if (dialogs.CancelRequested()) thread.Terminate();
      run.host.HandleMessage();
    }
  }
  if (call.failure) std::rethrow_exception(call.failure);
}

}  // namespace

int32_t RunPlugin(IPlugins& plugins, std::uintptr_t window, std::string_view path, const std::string& variables,
                  const std::string& input, const PluginProgress& progress, int32_t* data, std::string& output) {
  output.clear();
  const std::unique_ptr<IPluginLibrary> library = plugins.LoadPlugin(path);
  if (!library) return kPluginFailed;
  const std::optional<int32_t> length = library->Execute(window, variables.c_str(), input.c_str(), progress, data, {});
  // No other negative length can size a buffer either.
  if (!length || *length < 0) return kPluginFailed;
  PluginOutputBuffer buffer(static_cast<size_t>(*length));
  if (library->Execute(window, variables.c_str(), input.c_str(), progress, data, buffer.Bytes())) {
    if (std::optional<std::string> text = buffer.Text()) output = std::move(*text);
  }
  return *length;
}

void RunPluginCommand(TScriptRun& run) {
  PluginCall call;
  call.PluginDllPath = PluginLibraryPath(run);
  if (call.PluginDllPath.empty()) return;
  call.PluginVariables = ExportVariables(run.state);
  call.PluginInput = run.Param(kPluginInput);
  if (!run.host.Files().FileExists(call.PluginDllPath)) {
    ReportMissingLibrary(run);
    return;
  }
  call.PluginWindow = run.host.Dialogs().ActiveWindowHandle();
  call.PluginData = &run.state.memory.pluginData;
  RunOnWorker(run, call);
  // An empty or garbled answer keeps the store as it was.
  if (call.PluginOutput.empty() || !ImportVariables(run.state, call.PluginOutput))
    throw Exception(run.state.messages.Text(kMessageGeneralFailure));
}

void RegisterPluginStatements() { RegisterPluginCommandHandler(RunPluginCommand); }

}  // namespace pkw
