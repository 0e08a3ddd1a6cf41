#include "script/statements_registry.h"

#include <mutex>
#include <string>
#include <unordered_map>

#include "statements/pending_parts.h"
#include "script/script_model.h"
#include "script/script_run.h"

namespace pkw {

namespace {

std::unordered_map<std::string, StatementHandler>& Table() {
  static std::unordered_map<std::string, StatementHandler> table;
  return table;
}

void EnsureBuiltIns() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterControlFlowStatements();
    RegisterConditionStatements();
    RegisterTextStatements();
    RegisterDialogStatements();
    RegisterEndingStatements();
    RegisterLanguageStatements();
    RegisterComponentStatements();
    RegisterActionStatements();
    RegisterStateStatements();
    RegisterApplyStatements();
    RegisterSystemInfoStatements();
    RegisterFileStatements();
    RegisterFolderStatements();
  });
}

}  // namespace

void RegisterStatement(std::string_view command, StatementHandler handler) {
  Table()[std::string(command)] = std::move(handler);
}

const StatementHandler* FindStatement(std::string_view command) {
  EnsureBuiltIns();
  auto it = Table().find(std::string(command));
  return it == Table().end() ? nullptr : &it->second;
}

void DispatchStatement(TScriptRun& run) {
  if (Script().PluginCommands.IndexOf(run.command) >= 0) {
    pending::RunPluginCommand(run);
    return;
  }
  if (const StatementHandler* handler = FindStatement(run.command)) (*handler)(run);
}

}  // namespace pkw
