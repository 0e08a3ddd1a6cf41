#include "install/recorded_actions.h"

#include <exception>
#include <string>

#include "core/engine_state.h"
#include "seams/host.h"
#include "messages/messages.h"
#include "install/web_media.h"
#include "script/script_model.h"
#include "script/script_run.h"
#include "core/variables.h"

namespace pkw {

bool Is64BitMode() { return Engine().recorded.PackagePlatformMode != "Win32"; }

void QueueMsiProperty(std::string_view name, std::string_view value) {
  Engine().recorded.PropertyQueueNames.Add(name);
  Engine().recorded.PropertyQueueValues.Add(CrLfToNewlineMarkers(value));
}

void RecordMsiProperty(std::string_view name, std::string_view value) { QueueMsiProperty(name, value); }

void AppendParLine(std::string_view text) { Engine().recorded.ParLines.Add(CrLfToNewlineMarkers(text)); }

void RecordProperty(std::string_view name, std::string_view value) {
  RecordMsiProperty(name, value);
  AppendParLine(name);
  AppendParLine(value);
}

void RecordActionReached(std::string_view header) { RecordProperty("A" + std::string(header), "TRUE"); }

void RecordActionValues(std::string_view header, const std::vector<std::string>& values) {
  for (size_t n = 0; n < values.size(); ++n)
    RecordProperty("P" + std::string(header) + "_" + std::to_string(n + 1), values[n]);
}

void RecordInitialActions(int statementCount) {
  // Statements without a header (no actions) read as '' meanwhile.
  Engine().run.QuietHeaderLookup = true;
  const winlib::ScopeExit loud([] { Engine().run.QuietHeaderLookup = false; });
  for (int k = 0; k < statementCount; ++k) {
    const std::string header = GetCommandHeader(k);
    if (!header.empty()) RecordProperty("A" + header, "FALSE");
  }
}

void SelectRegistryView(IInstallSystem& system) {
  if (!system.IsWow64())
    Engine().recorded.RegistryViewFlag = 0;
  else
    Engine().recorded.RegistryViewFlag = Is64BitMode() ? kKeyWow64_64Key : kKeyWow64_32Key;
}

void ForceRegistryView32(IInstallSystem& system) {
  Engine().recorded.RegistryViewFlag = system.IsWow64() ? kKeyWow64_32Key : 0;
}

bool FsRedirectionSwitchedOff(IInstallSystem& system) { return system.IsWow64() && Is64BitMode(); }

void DisableFsRedirection(IInstallSystem& system) {
  if (FsRedirectionSwitchedOff(system)) system.DisableFsRedirection();
}

void RevertFsRedirection(IInstallSystem& system) {
  if (FsRedirectionSwitchedOff(system)) system.RevertFsRedirection();
}

std::string ShortAndLongName(std::string_view name) {
  std::string result(winlib::Trim(name.substr(0, 6)));
  result += "~1|";
  result.append(name);
  return result;
}

void RecordActionWithMedia(TScriptRun& run, const std::vector<std::string>& values) {
  const std::string header = GetCommandHeader(run.Index());
  RecordActionReached(header);
  if (run.script.MediaMode == Media::Web) {
    const std::string& block = run.Current().media;
    if (!block.empty() && !PrepareWebMediaForRun(run, block)) return;
  }
  RecordActionValues(header, values);
}

bool PrepareWebMediaForRun(TScriptRun& run, std::string_view block) {
  try {
    return PrepareWebMedia(run.host, block, run.webMedia);
  } catch (const std::exception& e) {
    // Without the block the installation cannot go on; an unattended run leaves the reason in
    // the log instead of waiting at a box.
    // A silent run that installed nothing must not end as a success.
    if (run.state.run.SilentMode) {
      run.host.Log("    " + std::string(e.what()));
      run.state.run.ProcessExitCode = kWebMediaFailedExitCode;
    } else {
      run.host.MessageBox(run.host.Dialogs().ActiveWindowHandle(), e.what(), WindowCaption(), kMbOk | kMbIconError);
    }
    run.endRequested = true;
    return false;
  }
}

}  // namespace pkw
