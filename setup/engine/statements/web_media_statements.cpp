// "Web Media Block" sets what the next fetch of a web media block uses; "Extract 7Zip Archive"
// unpacks an archive on request and reports through a variable.
#include <string>

#include "core/engine_state.h"
#include "core/errors.h"
#include "core/variables.h"
#include "install/recorded_actions.h"
#include "script/script_run.h"
#include "script/statements_registry.h"
#include "install/web_media.h"

namespace pkw {

namespace {

void WebMediaBlock(TScriptRun& run) {
  const std::string name = run.Param(1);
  // The name becomes the archive's file name in the data folder.
  if (!IsBlockName(name + "\\")) throw Exception("\"" + name + "\" is not the name of a web media block");
  WebMediaSettings& settings = run.webMedia;
  settings.urls.clear();
  const std::string urls = NewlineMarkersToCrLf(ExpandVariables(run.Param(2)));
  for (size_t start = 0; start <= urls.size();) {
    size_t end = urls.find_first_of("\r\n", start);
    if (end == std::string::npos) end = urls.size();
    // Trimmed once here: every later test of the scheme sees what is fetched.
    const std::string_view url = winlib::Trim(std::string_view(urls).substr(start, end - start));
    if (!url.empty()) settings.urls.emplace_back(url);
    start = end + 1;
  }
  settings.archivePath = Engine().paths.SetupDataDir + name + ".7zip";
  std::string stored = FindWebMediaPassword(name);
  if (stored.empty()) stored = FindWebMediaPassword("offline");
  settings.password = UnscramblePassword(stored);
}

void Extract7ZipArchive(TScriptRun& run) {
  constexpr std::string_view kContext = "Extract 7Zip Archive Action";
  const auto redirection = FsRedirectionOffScope(run.host.InstallSystem());
  DirectExtractRequest request;
  request.archive = ExpandPath(run.Param(1));
  request.targetDir = ExpandPath(run.Param(2));
  request.password = ExpandVariables(run.Param(4));
  request.overwriteAll = TextToBool(ExpandVariables(run.Param(5)));
  request.flag = TextToBool(ExpandVariables(run.Param(6)));
  request.wakeWindow = run.host.Dialogs().ActiveWindowHandle();
  bool extracted = false;
  std::string error;
  {
    const auto busy = WorkerBusyScope(run.host.Dialogs());
    const auto thread = run.host.Media().StartDirectExtract(request);
    WaitForMediaThread(run.host, *thread, std::nullopt);
    extracted = thread->Result();
    error = thread->ErrorText();
  }
  const std::string name = run.Param(3);
  if (name.empty()) return;
  if (!IsVariableDefined(name)) DefineVariable(winlib::AnsiUpperCase(name), "", kContext);
  SetVariable(name, extracted ? std::string("SUCCESS") : error, kContext);
}

}  // namespace

void RegisterWebMediaStatements() {
  RegisterStatement("Web Media Block", WebMediaBlock);
  RegisterStatement("Extract 7Zip Archive", Extract7ZipArchive);
}

}  // namespace pkw
