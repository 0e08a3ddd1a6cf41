// Running programs: "Run Program" starts a program or document through the shell, "Run Program
// As" a command line directly, as another user when one is named. The start and the wait run on
// a worker of the host; the statement keeps the wizard alive meanwhile and writes the result.
#include "statements/program_statements.h"

#include <string>
#include <string_view>

#include "core/engine_state.h"
#include "core/int_text.h"
#include "core/path_text.h"
#include "core/program_text.h"
#include "core/variables.h"
#include "install/recorded_actions.h"
#include "portable/scope_exit.h"
#include "script/conditions.h"
#include "script/statement_param_names.h"
#include "script/script_run.h"
#include "script/statement_params.h"
#include "script/statements_registry.h"
#include "seams/host.h"

namespace pkw {

int32_t WaitForProgram(TScriptRun& run, IProgramRun& program, ProgressReading reading) {
  do {
    const std::string progress = GetVariable(run.state, "PROGRESS");
    const int32_t position =
        reading == ProgressReading::Strict ? ScriptInt(progress) : TryScriptInt(progress).value_or(0);
    run.host.Dialogs().SetProgressVariables(GetVariable(run.state, "PROGRESSTEXT"), position, 100, 0);
    WaitOrPump(run.host, run.state.run.SilentMode, program.Worker());
  } while (!program.Finished());
  return program.Result();
}

namespace {

// The variables the password parameter refers to: their values are the password, so they stay
// out of the logs from now on.
void MarkSecretVariables(EngineState& state, std::string_view rawPassword) {
  winlib::TStringList& secrets = state.run.SecretVariableNames;
  for (size_t open = rawPassword.find('$'); open != std::string_view::npos;) {
    const size_t close = rawPassword.find('$', open + 1);
    if (close == std::string_view::npos) break;
    const std::string_view name = rawPassword.substr(open + 1, close - open - 1);
    if (!name.empty() && IsVariableDefined(state, name)) {
      if (secrets.IndexOf(name) < 0) secrets.Add(std::string(name));
      open = rawPassword.find('$', close + 1);
    } else {
      open = close;
    }
  }
}

}  // namespace

std::string ExpandPassword(EngineState& state, std::string_view rawPassword) {
  MarkSecretVariables(state, rawPassword);
  return ExpandVariables(state, rawPassword);
}

namespace {

// A double quote in the program's path would end it early on either road: the shell would
// start what comes before it with the rest as arguments.
bool RefusedProgramPath(TScriptRun& run, std::string_view program) {
  if (QuotedArgument(program)) return false;
  run.host.Log("    " + run.command + ": \"" + std::string(program) + "\" cannot be quoted; nothing runs");
  return true;
}

void RunProgram(TScriptRun& run) {
  ISystemProbes& system = run.host.SystemProbes();
  const auto redirection = FsRedirectionOffScope(system, run.state);
  RunAppRequest request;
  request.file = PathParam(run, kRunProgramProgramOrDocument);
  request.show = !TextToBool(PathParam(run, kRunProgramHidden));
  request.parameters = PathParam(run, kRunProgramParameters);
  request.wait = TextToBool(PathParam(run, kRunProgramWait));
  request.folder = IncludeBackslash(ExtractFolderPart(request.file));
  request.redirectionOff = FsRedirectionSwitchedOff(system, run.state);
  int32_t result = kShellStartFailed;
  if (!RefusedProgramPath(run, request.file)) {
    const auto busy = WorkerBusyScope(run.host.Dialogs());
    result = WaitForProgram(run, *run.host.Processes().StartShellRun(request));
  }
  WriteResultVariable(run.state, run.Param(kRunProgramResultVariable), std::to_string(result), ActionContext(run));
}

// The password is expanded without the path clean-up the other parameters get: a doubled
// backslash in it is part of it.
void RunProgramAs(TScriptRun& run) {
  ISystemProbes& system = run.host.SystemProbes();
  const auto redirection = FsRedirectionOffScope(system, run.state);
  const std::string program = PathParam(run, kRunProgramAsProgram),
                    parameters = PathParam(run, kRunProgramAsParameters);
  RunAsRequest request;
  const auto wipe = winlib::ScopeExit([&request] { WipeText(request.password); });
  request.folder = PathParam(run, kRunProgramAsWorkingFolder);
  request.showMode = StrToInt(PathParam(run, kRunProgramAsShowMode));
  request.userName = PathParam(run, kRunProgramAsUserName);
  request.password = ExpandPassword(run.state, run.Param(kRunProgramAsPassword));
  request.domain = PathParam(run, kRunProgramAsDomain);
  request.wait = TextToBool(PathParam(run, kRunProgramAsWait));
  request.environment = RunAsEnvironmentBlock(PathParam(run, kRunProgramAsEnvironment));
  request.redirectionOff = FsRedirectionSwitchedOff(system, run.state);
  int32_t result = request.userName.empty() ? kRunAsStartFailed : kRunAsStartOther;
  if (!RefusedProgramPath(run, program)) {
    request.commandLine = *RunAsCommandLine(program, parameters);
    request.program = program;
    const auto busy = WorkerBusyScope(run.host.Dialogs());
    const std::unique_ptr<IProgramRun> started = run.host.Processes().StartRunAs(request);
    WipeText(request.password);
    result = WaitForProgram(run, *started);
  }
  WriteResultVariable(run.state, run.Param(kRunProgramAsResultVariable), std::to_string(result), ActionContext(run));
}

}  // namespace

void RegisterProgramStatements() {
  RegisterStatement("Run Program", RunProgram);
  RegisterStatement("Run Program As", RunProgramAs);
}

}  // namespace pkw
