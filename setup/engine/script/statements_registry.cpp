#include "script/statements_registry.h"

#include <array>
#include <string>
#include <unordered_map>

#include "core/errors.h"
#include "core/script_model.h"
#include "script/script_run.h"
#include "script/statement_catalogue.h"

namespace pkw {

namespace {

// One handler per catalogued statement, at the statement's position in the catalogue.
std::array<StatementHandler, kStatementCatalogue.size()>& Handlers() {
  static std::array<StatementHandler, kStatementCatalogue.size()> handlers;
  return handlers;
}

// The command names alone, taken from the catalogue while compiling: the run needs no meaning
// or mark of a parameter, so the setup program carries none.
constexpr auto kCommandNames = [] {
  std::array<std::string_view, kStatementCatalogue.size()> names{};
  for (size_t k = 0; k < names.size(); ++k) names[k] = kStatementCatalogue[k].command;
  return names;
}();

// Command name -> position in the catalogue, so that dispatch does not walk the catalogue.
const std::unordered_map<std::string_view, size_t>& Positions() {
  static const std::unordered_map<std::string_view, size_t> positions = [] {
    std::unordered_map<std::string_view, size_t> map;
    for (size_t k = 0; k < kCommandNames.size(); ++k) map.emplace(kCommandNames[k], k);
    return map;
  }();
  return positions;
}

StatementHandler& PluginCommandHandler() {
  static StatementHandler handler;
  return handler;
}

// A function-local static is initialised once, however many threads reach it first.
void EnsureBuiltIns() {
  static const bool registered = [] {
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
    RegisterRegistryStatements();
    RegisterProcessStatements();
    RegisterLightModeStatements();
    RegisterProgramStatements();
    RegisterTaskStatements();
    RegisterAssemblyStatements();
    RegisterSecurityStatements();
    RegisterIisStatements();
    RegisterSystemInfoStatements();
    RegisterFileStatements();
    RegisterFolderStatements();
    RegisterWebMediaStatements();
    RegisterPluginStatements();
    return true;
  }();
  (void)registered;
}

}  // namespace

void RegisterPluginCommandHandler(StatementHandler handler) { PluginCommandHandler() = std::move(handler); }

void RegisterStatement(std::string_view command, StatementHandler handler) {
  auto it = Positions().find(command);
  if (it == Positions().end())
    throw Exception("\"" + std::string(command) +
                    "\" is not in the statement catalogue (script/statement_catalogue.def)");
  Handlers()[it->second] = std::move(handler);
}

const StatementHandler* FindStatement(std::string_view command) {
  EnsureBuiltIns();
  auto it = Positions().find(command);
  if (it == Positions().end() || !Handlers()[it->second]) return nullptr;
  return &Handlers()[it->second];
}

void DispatchStatement(TScriptRun& run) {
  if (run.script.PluginCommands.IndexOf(run.command) >= 0) {
    EnsureBuiltIns();
    if (PluginCommandHandler()) PluginCommandHandler()(run);
    return;
  }
  if (const StatementHandler* handler = FindStatement(run.command)) (*handler)(run);
}

}  // namespace pkw
