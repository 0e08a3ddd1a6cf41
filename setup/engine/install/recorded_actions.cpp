/*
 * Turns reached action statements into Windows Installer properties. Each property is appended to
 * the parallel name/value queue and, through RecordProperty, also as a name line and a value line
 * of ".par" text. RecordInitialActions queues "A" + header := "FALSE" for every headed statement,
 * so a later RecordActionReached for the same name is queued after it and wins. The same unit
 * picks registry view bits and file-system redirection from the WOW64 state and the package
 * platform. It also makes a web media block available before an action's values are recorded.
 */
#include "install/recorded_actions.h"

#include <exception>
#include <string>

#include "core/engine_state.h"
#include "seams/host.h"
#include "messages/messages.h"
#include "install/web_media.h"
#include "core/script_model.h"
#include "script/script_run.h"
#include "core/variables.h"

namespace pkw {

// Any mode other than exactly "Win32" counts as 64-bit, an empty one included.
bool Is64BitMode(const EngineState& state) { return state.recorded.PackagePlatformMode != "Win32"; }

void QueueMsiProperty(EngineState& state, std::string_view name, std::string_view value) {
  state.recorded.PropertyQueueNames.Add(name);
  state.recorded.PropertyQueueValues.Add(CrLfToNewlineMarkers(value));
}

// Forwards to QueueMsiProperty unchanged, so no ".par" lines are written.
void RecordMsiProperty(EngineState& state, std::string_view name, std::string_view value) {
  QueueMsiProperty(state, name, value);
}

void AppendParLine(EngineState& state, std::string_view text) {
  state.recorded.ParLines.Add(CrLfToNewlineMarkers(text));
}

void RecordProperty(EngineState& state, std::string_view name, std::string_view value) {
  RecordMsiProperty(state, name, value);
  AppendParLine(state, name);
  AppendParLine(state, value);
}

void RecordActionReached(EngineState& state, std::string_view header) {
  // Header "Foo" records "AFoo" := "TRUE".
  RecordProperty(state, "A" + std::string(header), "TRUE");
}

void RecordActionValues(EngineState& state, std::string_view header, const std::vector<std::string>& values) {
  // Numbering starts at 1: header "Foo" with values {"x", "y"} records "PFoo_1" := "x" and
  // "PFoo_2" := "y".
  for (size_t n = 0; n < values.size(); ++n)
    RecordProperty(state, "P" + std::string(header) + "_" + std::to_string(n + 1), values[n]);
}

void RecordInitialActions(EngineState& state, int statementCount) {
  // Statements without a header (no actions) read as '' meanwhile.
  state.run.QuietHeaderLookup = true;
  // The guard makes the lookup loud again even when GetCommandHeader throws.
  const winlib::ScopeExit loud([&state] { state.run.QuietHeaderLookup = false; });
  for (int k = 0; k < statementCount; ++k) {
    const std::string header = GetCommandHeader(state, k);
    if (!header.empty()) RecordProperty(state, "A" + header, "FALSE");
  }
}

void SelectRegistryView(ISystemProbes& system, EngineState& state) {
  // Outside WOW64 no view bit is added, whatever the platform mode.
  if (!system.IsWow64())
    state.recorded.RegistryViewFlag = 0;
  else
    state.recorded.RegistryViewFlag = Is64BitMode(state) ? kKeyWow64_64Key : kKeyWow64_32Key;
}

void ForceRegistryView32(ISystemProbes& system, EngineState& state) {
  // Under WOW64 this is the 32-bit view that StatementRegistryViewScope returns to; outside WOW64
  // it is 0.
  state.recorded.RegistryViewFlag = system.IsWow64() ? kKeyWow64_32Key : 0;
}

// Disable and Revert both ask this, so they pair up only if the platform mode and WOW64 state are
// the same at both calls.
bool FsRedirectionSwitchedOff(ISystemProbes& system, const EngineState& state) {
  return system.IsWow64() && Is64BitMode(state);
}

void DisableFsRedirection(ISystemProbes& system, const EngineState& state) {
  if (FsRedirectionSwitchedOff(system, state)) system.DisableFsRedirection();
}

void RevertFsRedirection(ISystemProbes& system, const EngineState& state) {
  if (FsRedirectionSwitchedOff(system, state)) system.RevertFsRedirection();
}

std::string ShortAndLongName(std::string_view name) {
  // At most six characters are taken and then trimmed: "My Ap X" gives "My Ap~1|My Ap X".
  std::string result(winlib::Trim(name.substr(0, 6)));
  result += "~1|";
  result.append(name);
  return result;
}

void RecordActionWithMedia(TScriptRun& run, const std::vector<std::string>& values) {
  const std::string header = GetCommandHeader(run.state, run.Index());
  // The reached flag is queued before the media step, so a failed media block leaves the action
  // marked reached but with no values.
  RecordActionReached(run.state, header);
  if (run.script.MediaMode == Media::Web) {
    const std::string& block = run.Current().media;
    // An empty block needs no preparation. After a failure the run is ending, so the values are
    // not recorded.
    if (!block.empty() && !PrepareWebMediaForRun(run, block)) return;
  }
  RecordActionValues(run.state, header, values);
}

bool PrepareWebMediaForRun(TScriptRun& run, std::string_view block) {
  try {
    return PrepareWebMedia(run.host, run.state, block, run.webMedia);
  } catch (const std::exception& e) {
    // Without the block the installation cannot go on; an unattended run leaves the reason in
    // the log instead of waiting at a box.
    // A silent run that installed nothing must not end as a success.
    if (run.state.run.SilentMode) {
      run.host.Log("    " + std::string(e.what()));
      run.state.run.ProcessExitCode = kWebMediaFailedExitCode;
    } else {
      // The box is owned by the currently active dialog window.
      run.host.MessageBox(run.host.Dialogs().ActiveWindowHandle(), e.what(), run.state.messages.WindowCaption(),
                          kMbOk | kMbIconError);
    }
    // Ends the script run through its normal exit rather than by passing the exception on.
    run.endRequested = true;
    return false;
  }
}

}  // namespace pkw
