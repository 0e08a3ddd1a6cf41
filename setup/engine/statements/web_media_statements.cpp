// "Web Media Block" sets what the next fetch of a web media block uses; "Extract 7Zip Archive"
// unpacks an archive on request and reports through a variable.
#include <string>

#include "core/engine_state.h"
#include "core/errors.h"
#include "core/target_paths.h"
#include "core/variables.h"
#include "install/recorded_actions.h"
#include "script/script_run.h"
#include "script/statement_param_names.h"
#include "script/statements_registry.h"
#include "install/web_media.h"

namespace pkw {

namespace {

// Rebuilds the run's web media settings for one block: its URL list, its archive path in the setup
// data folder (the name plus ".7zip") and its password. The password comes from the script's entry
// for this block, or else from the one stored under "offline".
void WebMediaBlock(TScriptRun& run) {
  const std::string name = run.Param(kWebMediaBlockBlockName);
  // The name becomes the archive's file name in the data folder.
  if (!IsBlockName(name + "\\")) throw Exception("\"" + name + "\" is not the name of a web media block");
  WebMediaSettings& settings = run.webMedia;
  // Cleared first so that URLs of an earlier block never carry over.
  settings.urls.clear();
  const std::string urls = NewlineMarkersToCrLf(ExpandVariables(run.state, run.Param(kWebMediaBlockURLs)));
  // Splits on CR and LF alike, and loops while start reaches the end so the last line is read. a,
  // CR, LF, b yields a, then an empty piece that is dropped, then b.
  for (size_t start = 0; start <= urls.size();) {
    size_t end = urls.find_first_of("\r\n", start);
    if (end == std::string::npos) end = urls.size();
    // Trimmed once here: every later test of the scheme sees what is fetched.
    const std::string_view url = winlib::Trim(std::string_view(urls).substr(start, end - start));
    if (!url.empty()) settings.urls.emplace_back(url);
    start = end + 1;
  }
  settings.archivePath = run.state.paths.SetupDataDir + name + ".7zip";
  std::string stored = FindWebMediaPassword(run.script, name);
  if (stored.empty()) stored = FindWebMediaPassword(run.script, "offline");
  settings.password = UnscramblePassword(stored);
}

// Extraction runs even when no result variable is named. A named variable receives SUCCESS, or
// else the error text, which for a refused target folder is the refusal reason.
void Extract7ZipArchive(TScriptRun& run) {
  constexpr std::string_view kContext = "Extract 7Zip Archive Action";
  // The redirection scope is held for the whole statement, while the worker busy scope covers only
  // the wait for the extract thread.
  const auto redirection = FsRedirectionOffScope(run.host.SystemProbes(), run.state);
  DirectExtractRequest request;
  request.archive = ExpandPath(run.state, run.Param(kExtract7ZipArchiveArchive));
  request.targetDir = ExpandPath(run.state, run.Param(kExtract7ZipArchiveTargetFolder));
  request.password = ExpandVariables(run.state, run.Param(kExtract7ZipArchivePassword));
  request.overwriteAll = TextToBool(ExpandVariables(run.state, run.Param(kExtract7ZipArchiveOverwriteAll)));
  request.flag = TextToBool(ExpandVariables(run.state, run.Param(kExtract7ZipArchiveKeepFolders)));
  request.wakeWindow = run.host.Dialogs().ActiveWindowHandle();
  bool extracted = false;
  std::string error;
  if (const std::string refused = WhyNotToExtractInto(request.targetDir); !refused.empty()) {
    run.host.Log("  Extract 7Zip Archive refused \"" + request.targetDir + "\": " + refused);
    error = "The target folder was refused: " + refused;
  } else {
    const auto busy = WorkerBusyScope(run.host.Dialogs());
    const auto thread = run.host.Media().StartDirectExtract(request);
    WaitForMediaThread(run.host, run.state.run.SilentMode, *thread, std::nullopt);
    extracted = thread->Result();
    error = thread->ErrorText();
  }
  const std::string name = run.Param(kExtract7ZipArchiveResultVariable);
  if (name.empty()) return;
  // An undefined result variable is first defined under its upper-cased name, so the write below
  // has a variable to set.
  if (!IsVariableDefined(run.state, name)) DefineVariable(run.state, winlib::AnsiUpperCase(name), "", kContext);
  SetVariable(run.state, name, extracted ? std::string("SUCCESS") : error, kContext);
}

}  // namespace

void RegisterWebMediaStatements() {
  RegisterStatement("Web Media Block", WebMediaBlock);
  RegisterStatement("Extract 7Zip Archive", Extract7ZipArchive);
}

}  // namespace pkw
