#include "install/recorded_actions.h"

#include <exception>
#include <string>

#include "core/engine_state.h"
#include "seams/host.h"
#include "messages/messages.h"
#include "statements/pending_parts.h"
#include "script/script_model.h"
#include "script/script_run.h"
#include "core/variables.h"

namespace pkw {

winlib::TStringList ParLines;
winlib::TStringList PropertyQueueNames;
winlib::TStringList PropertyQueueValues;
std::string PackagePlatformMode = "Win32";
unsigned RegistryViewFlag = 0;
bool NewInstanceTransform = false;
bool ComponentIdsRegenerated = false;

bool Is64BitMode() { return PackagePlatformMode != "Win32"; }

void QueueMsiProperty(std::string_view name, std::string_view value) {
  PropertyQueueNames.Add(name);
  PropertyQueueValues.Add(CrLfToNewlineMarkers(value));
}

void RecordMsiProperty(std::string_view name, std::string_view value) { QueueMsiProperty(name, value); }

void AppendParLine(std::string_view text) { ParLines.Add(CrLfToNewlineMarkers(text)); }

void RecordProperty(std::string_view name, std::string_view value) {
  RecordMsiProperty(name, value);
  AppendParLine(name);
  AppendParLine(value);
}

namespace {

// Statements without a header (no actions) read as '' while it is held.
class TQuietHeaders {
 public:
  TQuietHeaders() { QuietHeaderLookup = true; }
  ~TQuietHeaders() { QuietHeaderLookup = false; }
  TQuietHeaders(const TQuietHeaders&) = delete;
  TQuietHeaders& operator=(const TQuietHeaders&) = delete;
};

}  // namespace

void RecordInitialActions(int statementCount) {
  TQuietHeaders quiet;
  for (int k = 0; k < statementCount; ++k) {
    const std::string header = GetCommandHeader(k);
    if (!header.empty()) RecordProperty("A" + header, "FALSE");
  }
}

void ResetRecordedActions() {
  PropertyQueueNames.Clear();
  PropertyQueueValues.Clear();
  AdvertisedShortcutEdits.Clear();
  AdvertisedFileTypeEdits.Clear();
  PackagePlatformMode = "Win32";
  RegistryViewFlag = 0;
  NewInstanceTransform = false;
  ComponentIdsRegenerated = false;
}

void SelectRegistryView(IInstallSystem& system) {
  if (!system.IsWow64()) RegistryViewFlag = 0;
  else RegistryViewFlag = Is64BitMode() ? kKeyWow64_64Key : kKeyWow64_32Key;
}

void ForceRegistryView32(IInstallSystem& system) { RegistryViewFlag = system.IsWow64() ? kKeyWow64_32Key : 0; }

void DisableFsRedirection(IInstallSystem& system) {
  if (system.IsWow64() && Is64BitMode()) system.DisableFsRedirection();
}

void RevertFsRedirection(IInstallSystem& system) {
  if (system.IsWow64() && Is64BitMode()) system.RevertFsRedirection();
}

std::string ShortAndLongName(std::string_view name) {
  std::string_view head = name.substr(0, 6);
  while (!head.empty() && static_cast<unsigned char>(head.front()) <= ' ') head.remove_prefix(1);
  while (!head.empty() && static_cast<unsigned char>(head.back()) <= ' ') head.remove_suffix(1);
  std::string result(head);
  result += "~1|";
  result.append(name);
  return result;
}

bool PrepareWebMediaForRun(TScriptRun& run, std::string_view block) {
  try {
    pending::PrepareWebMedia(run.host, block);
    return true;
  } catch (const std::exception& e) {
    // Without the block the installation cannot go on; an unattended run leaves the reason in
    // the log instead of waiting at a box.
    if (SilentMode) run.host.Log("    " + std::string(e.what()));
    else run.host.MessageBox(run.host.Dialogs().ActiveWindowHandle(), e.what(), WindowCaption(), kMbOk | kMbIconError);
    run.endRequested = true;
    return false;
  }
}

}  // namespace pkw
