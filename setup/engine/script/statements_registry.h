#pragma once
// The statement dispatch table: the handler of each statement of the catalogue
// (statement_catalogue.h), its command name matched exactly. Statements of every group register
// here; the interpreter's loop only looks names up.
#include <functional>
#include <string>
#include <string_view>

namespace pkw {

struct TScriptRun;

using StatementHandler = std::function<void(TScriptRun&)>;

// Sets the handler of a catalogued command name; any other name raises Exception (a new
// statement needs its catalogue line).
void RegisterStatement(std::string_view command, StatementHandler handler);
// Sets the handler of the script's plug-in commands (their names in any letter case).
void RegisterPluginCommandHandler(StatementHandler handler);
// The handler for exactly this name (letter case included), or nullptr.
const StatementHandler* FindStatement(std::string_view command);

// Runs statement run.i: a plug-in command (any letter case) takes the plug-in road, a built-in
// name its handler; any other name does nothing.
void DispatchStatement(TScriptRun& run);

// Registration of each group; called once before the first dispatch.
void RegisterControlFlowStatements();
void RegisterConditionStatements();
void RegisterTextStatements();
void RegisterDialogStatements();
void RegisterEndingStatements();
void RegisterLanguageStatements();
void RegisterComponentStatements();
void RegisterActionStatements();
void RegisterStateStatements();
void RegisterApplyStatements();
void RegisterRegistryStatements();
void RegisterProcessStatements();
void RegisterLightModeStatements();
void RegisterProgramStatements();
void RegisterTaskStatements();
void RegisterAssemblyStatements();
void RegisterSecurityStatements();
void RegisterIisStatements();
void RegisterSystemInfoStatements();
void RegisterFileStatements();
void RegisterFolderStatements();
void RegisterWebMediaStatements();
void RegisterPluginStatements();

}  // namespace pkw
