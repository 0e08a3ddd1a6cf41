// Processes and services: "Check Process", "Terminate Program" and "Check Service" act at
// once; "Control Service", "Install Service" and "Set Environment" only record properties for
// the package.
#include <string>
#include <string_view>
#include <vector>

#include "core/engine_state.h"
#include "core/variables.h"
#include "install/recorded_actions.h"
#include "core/script_model.h"
#include "script/statement_param_names.h"
#include "script/script_run.h"
#include "script/statement_params.h"
#include "script/statements_registry.h"
#include "seams/host.h"

namespace pkw {

namespace {

constexpr int kClosePasses = 10;

// Letter case ignored for ASCII letters only, as the snapshot's names are compared.
bool SameAsciiText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// A bare file name with its extension; a path never matches.
bool IsProcessRunning(IProcesses& processes, std::string_view fileName) {
  for (const std::string& name : processes.ProcessFileNames())
    if (SameAsciiText(name, fileName)) return true;
  return false;
}

// Case-sensitive substring matches; an empty part matches every window. The first match is
// asked to close, politely: WM_CANCELMODE, then WM_CLOSE.
void CloseWindowByTitle(IProcesses& processes, std::string_view classPart, std::string_view titlePart) {
  if (classPart.empty() && titlePart.empty()) return;
  for (const TopLevelWindow& window : processes.TopLevelWindows()) {
    if (!classPart.empty() && window.className.find(classPart) == std::string::npos) continue;
    if (!titlePart.empty() && window.title.find(titlePart) == std::string::npos) continue;
    processes.AskWindowToClose(window.handle);
    return;
  }
}

std::string ServiceStateText(int state) {
  static const char* const kTexts[] = {"STOPPED",          "STARTING",      "STOPPING", "RUNNING",
                                       "CONTINUE_PENDING", "PAUSE_PENDING", "PAUSED"};
  return state >= 1 && state <= 7 ? kTexts[state - 1] : "NOTINSTALLED";
}

void CheckProcess(TScriptRun& run) {
  DefineResultVariable(run.state, run.Param(kCheckProcessResultVariable), ActionContext(run));
  const bool running = IsProcessRunning(run.host.Processes(), ExpandedParam(run, kCheckProcessProgramFileName));
  WriteResultVariable(run.state, run.Param(kCheckProcessResultVariable), BoolToText(running), ActionContext(run));
}

// Posted messages are not waited for, so the passes may all reach one slow window; at most
// ten windows are asked.
void TerminateProgram(TScriptRun& run) {
  const std::string title = PathParam(run, kTerminateProgramWindowTitlePart),
                    className = PathParam(run, kTerminateProgramWindowClassPart);
  for (int pass = 0; pass < kClosePasses; ++pass) CloseWindowByTitle(run.host.Processes(), className, title);
}

void CheckService(TScriptRun& run) {
  const int state = run.host.Processes().ServiceState(ExpandedParam(run, kCheckServiceComputerName),
                                                      ExpandedParam(run, kCheckServiceServiceName));
  WriteResultVariable(run.state, run.Param(kCheckServiceResultVariable), ServiceStateText(state), ActionContext(run));
}

void ControlService(TScriptRun& run) {
  const std::string name = TranslatedParam(run, kControlServiceServiceName, 1);
  const std::string header = GetCommandHeader(run.state, run.Index());
  RecordActionReached(run.state, header);
  RecordActionValues(run.state, header, {ExpandPath(run.state, name), PathParam(run, kControlServiceControl)});
}

void InstallService(TScriptRun& run) {
  // The translatable texts, by slot 1 to 5.
  static const int kTextParams[] = {kInstallServiceText1, kInstallServiceText2, kInstallServiceText3,
                                    kInstallServiceText4, kInstallServiceText5};
  std::vector<std::string> texts;
  for (int slot = 1; slot <= 5; ++slot)
    texts.push_back(ExpandPath(run.state, TranslatedParam(run, kTextParams[slot - 1], slot)));
  RecordActionWithMedia(run, {PathParam(run, kInstallServiceServiceName), texts[0], texts[1], texts[3], texts[4],
                              PathParam(run, kInstallServiceValue6), PathParam(run, kInstallServiceValue7),
                              PathParam(run, kInstallServiceValue8), texts[2]});
}

void SetEnvironment(TScriptRun& run) {
  const auto redirection = FsRedirectionOffScope(run.host.SystemProbes(), run.state);
  const std::string header = GetCommandHeader(run.state, run.Index());
  RecordActionReached(run.state, header);
  RecordActionValues(run.state, header, {PathParam(run, kSetEnvironmentEnvironmentEntry)});
}

}  // namespace

void RegisterProcessStatements() {
  RegisterStatement("Check Process", CheckProcess);
  RegisterStatement("Terminate Program", TerminateProgram);
  RegisterStatement("Check Service", CheckService);
  RegisterStatement("Control Service", ControlService);
  RegisterStatement("Install Service", InstallService);
  RegisterStatement("Set Environment", SetEnvironment);
}

}  // namespace pkw
