/*
 * Each ending statement sets the run's end request; Terminate with Exit Code stores the process
 * exit code first, and Reboot and Resume writes a resume entry before the reboot.
 */
#include "statements/ending_statements.h"

#include "core/engine_state.h"
#include "core/int_text.h"
#include "install/run_entries.h"
#include "core/script_model.h"
#include "script/statement_param_names.h"
#include "script/script_run.h"
#include "script/statements_registry.h"
#include "core/variables.h"

namespace pkw {

// E.g. "3" gives 3, and "" or "none" gives 0.
int ExitCodeFromText(std::string_view expanded) { return TryStrToInt(expanded).value_or(0); }

namespace {

void EndRun(TScriptRun& run) { run.endRequested = true; }

void TerminateWithExitCode(TScriptRun& run) {
  run.state.run.ProcessExitCode =
      ExitCodeFromText(ExpandVariables(run.state, run.Param(kTerminateWithExitCodeExitCode)));
  EndRun(run);
}

void RebootComputer(TScriptRun& run) {
  // The reboot is asked for before the end request is set.
  run.host.SystemInfo().RebootSystem();
  EndRun(run);
}

// The setup runs again after the restart, with the same command line (which the user typed
// and which is kept in the registry until then).
void RebootAndResume(TScriptRun& run) {
  const std::string name = ResumeValueName(run.state.product.ProductCode);
  // An empty value name writes no resume entry; the reboot happens all the same.
  if (!name.empty()) {
    // A self-extracting package's path is preferred to the running program's.
    const std::string program =
        run.state.paths.SfxPackagePath.empty() ? run.host.ProgramPath() : run.state.paths.SfxPackagePath;
    WriteResumeEntry(run.host, name, ResumeCommand(program, run.state.run.CommandLineTail),
                     TextToBool(GetVariable(run.state, "ALLUSERS")));
  }
  RebootComputer(run);
}

}  // namespace

void RegisterEndingStatements() {
  RegisterStatement("Terminate Install", EndRun);
  RegisterStatement("Terminate with Exit Code", TerminateWithExitCode);
  RegisterStatement("Reboot Computer", RebootComputer);
  RegisterStatement("Reboot and Resume", RebootAndResume);
}

}  // namespace pkw
