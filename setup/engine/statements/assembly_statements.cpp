// Assemblies, ODBC and library registration: "Install Assembly", "Create ODBC DSN" and
// "Install ODBC Driver" record installer properties; the .NET tool statements run ngen,
// installutil or regasm of the Windows folder's framework (version 2.0, else 1.1) hidden and
// waited for; "Register Library" registers a type library or COM server at once.
#include "statements/assembly_statements.h"

#include <string>

#include "core/program_text.h"
#include "core/path_text.h"
#include "core/variables.h"
#include "install/recorded_actions.h"
#include "core/script_model.h"
#include "script/statement_param_names.h"
#include "script/script_run.h"
#include "script/statement_params.h"
#include "script/statements_registry.h"
#include "seams/host.h"
#include "statements/program_statements.h"

namespace pkw {

int32_t RunTool(TScriptRun& run, const std::string& tool, std::string_view parameters, std::string_view folder) {
  RunAppRequest request;
  request.file = tool;
  request.parameters = std::string(parameters);
  request.folder = std::string(folder);
  request.show = false;
  request.wait = true;
  request.redirectionOff = FsRedirectionSwitchedOff(run.host.SystemProbes(), run.state);
  const auto busy = WorkerBusyScope(run.host.Dialogs());
  return WaitForProgram(run, *run.host.Processes().StartShellRun(request), ProgressReading::Lenient);
}

namespace {

std::string Tool(TScriptRun& run, std::string_view framework, std::string_view name) {
  return run.host.SystemProbes().WindowsDir() + std::string(framework) + std::string(name);
}

// The version 2.0 tool, and the version 1.1 tool when that fails; parameters11 for the
// fallback when it differs. An assembly path that cannot be quoted runs nothing.
void RunAssemblyTool(TScriptRun& run, std::string_view name, std::string_view before, std::string_view after,
                     std::string_view before11) {
  const auto redirection = FsRedirectionOffScope(run.host.SystemProbes(), run.state);
  const std::string assembly = ExpandVariables(run.state, run.Param(kGenerateNativeImagesAssembly));
  const auto quoted = QuotedArgument(assembly);
  if (!quoted) {
    run.host.Log("    " + run.command + ": \"" + assembly + "\" cannot be quoted; no tool runs");
    return;
  }
  const std::string folder = IncludeBackslash(ExtractFolderPart(assembly));
  if (RunTool(run, Tool(run, kFramework20, name), std::string(before) + *quoted + std::string(after), folder) != 0)
    RunTool(run, Tool(run, kFramework11, name), std::string(before11) + *quoted + std::string(after), folder);
}

void GenerateNativeImages(TScriptRun& run) { RunAssemblyTool(run, "ngen.exe", "", "", "install "); }

void RunInstallerClass(TScriptRun& run) {
  const char* mode = TextToBool(PathParam(run, kRunNETInstallerClassInstall)) ? " " : "/u ";
  RunAssemblyTool(run, "installutil.exe", mode, "", mode);
}

void RegisterAssembly(TScriptRun& run) { RunAssemblyTool(run, "regasm.exe", "", " /silent", ""); }

// One removal pass with the tool: "/u" with each assembly's quoted name and version; the exit
// code of the last run, 0 when nothing ran.
int32_t RemovalPass(TScriptRun& run, const std::string& tool) {
  const auto assemblies = run.host.Assemblies().PackageAssemblies(run.packagePath);
  if (!assemblies || assemblies->names.empty() || assemblies->names.size() != assemblies->versions.size()) return 0;
  const std::string folder(ExtractFolderPart(tool));
  int32_t result = 0;
  for (size_t i = 0; i < assemblies->names.size(); ++i) {
    const auto quoted = QuotedArgument(assemblies->names[i] + ",Version=" + assemblies->versions[i]);
    if (!quoted) {
      run.host.Log("    Remove Assemblies: \"" + assemblies->names[i] + "\" cannot be quoted; left installed");
      continue;
    }
    result = RunTool(run, tool, "/u " + *quoted, folder);
  }
  return result;
}

void RemoveAssemblies(TScriptRun& run) {
  const auto redirection = FsRedirectionOffScope(run.host.SystemProbes(), run.state);
  if (RemovalPass(run, Tool(run, kFramework20, "installutil.exe")) != 0)
    RemovalPass(run, Tool(run, kFramework11, "installutil.exe"));
}

void RegisterLibrary(TScriptRun& run) {
  const auto redirection = FsRedirectionOffScope(run.host.SystemProbes(), run.state);
  const auto view = StatementRegistryViewScope(run.host.SystemProbes(), run.state);
  const bool done = run.host.Assemblies().RegisterLibrary(PathParam(run, kRegisterLibraryFile),
                                                          TextToBool(run.Param(kRegisterLibraryRegister)));
  if (!run.Param(kRegisterLibraryResultVariable).empty())
    WriteResultVariable(run.state, run.Param(kRegisterLibraryResultVariable), BoolToText(done), ActionContext(run));
}

void InstallAssembly(TScriptRun& run) { RecordActionWithMedia(run, {PathParam(run, kInstallAssemblyAssembly)}); }
void InstallOdbcDriver(TScriptRun& run) { RecordActionWithMedia(run, {PathParam(run, kInstallODBCDriverDriver)}); }
void CreateOdbcDsn(TScriptRun& run) { RecordActionReached(run.state, GetCommandHeader(run.state, run.Index())); }

}  // namespace

void RegisterAssemblyStatements() {
  RegisterStatement("Install Assembly", InstallAssembly);
  RegisterStatement("Create ODBC DSN", CreateOdbcDsn);
  RegisterStatement("Install ODBC Driver", InstallOdbcDriver);
  RegisterStatement("Generate Native Images", GenerateNativeImages);
  RegisterStatement("Run .NET Installer Class", RunInstallerClass);
  RegisterStatement("Register Assembly", RegisterAssembly);
  RegisterStatement("Remove Assemblies", RemoveAssemblies);
  RegisterStatement("Register Library", RegisterLibrary);
}

}  // namespace pkw
