// The registry statements: "Read Registry" and "Check Registry" read one value into a
// variable, "Delete Registry" removes a value or a key at once, and "Write Registry" only
// records its values for the package.
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "core/engine_state.h"
#include "core/int_text.h"
#include "core/registry_guard.h"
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

constexpr std::string_view kNoKey = "NO$KEY";
constexpr std::string_view kNoValue = "NO$VALUE";
constexpr std::string_view kUnknownType = "UNKNOWN$TYPE";
constexpr std::string_view kBinaryValue = "BINARY$VALUE";
constexpr std::string_view kReadError = "READ$ERROR";

std::optional<RegistryHive> HiveOf(int32_t index) {
  if (index < 0 || index > 4) return std::nullopt;
  return static_cast<RegistryHive>(index);
}

unsigned View(const EngineState& state) { return state.recorded.RegistryViewFlag; }

// The value as text, or the marker that says why there is none.
std::string ReadValueText(IRegistry& registry, const EngineState& state, int32_t index, std::string_view key,
                          std::string_view name) {
  const std::optional<RegistryHive> hive = HiveOf(index);
  if (!hive) return std::string(kNoKey);
  try {
    RegistryValue value;
    switch (registry.ReadRegistryValue(*hive, View(state), key, name, value)) {
      case RegistryReadResult::NoKey:
        return std::string(kNoKey);
      case RegistryReadResult::NoValue:
        return std::string(kNoValue);
      case RegistryReadResult::Failed:
        return std::string(kReadError);
      case RegistryReadResult::Read:
        break;
    }
    switch (value.type) {
      case RegistryValueType::String:
      case RegistryValueType::ExpandString:
        return value.text;
      case RegistryValueType::Number32:
        return std::to_string(static_cast<int32_t>(value.number));
      case RegistryValueType::Binary:
        return std::string(kBinaryValue);
      case RegistryValueType::Other:
        break;
    }
    return std::string(kUnknownType);
  } catch (const std::exception&) {
    // A registry problem is the statement's answer, never a statement error.
    return std::string(kReadError);
  }
}

bool IsMarker(std::string_view text) {
  return text == kNoKey || text == kNoValue || text == kUnknownType || text == kBinaryValue || text == kReadError;
}

// A key path without a key name of its own: '' (or only backslashes) names the whole hive, and
// a path ending in a backslash, as one built from an empty variable, names the parent of the
// key meant. Deleting either would reach outside the script's own tree.
bool NamesNoKey(std::string_view key) {
  return key.find_first_not_of("\\ ") == std::string_view::npos || key.back() == '\\';
}

// "Read Registry" and "Check Registry"; only "Check Registry" keeps the markers.
void ReadRegistry(TScriptRun& run) {
  std::string result;
  {
    const auto view = StatementRegistryViewScope(run.host.SystemProbes(), run.state);
    DefineResultVariable(run.state, run.Param(kReadRegistryResultVariable), ActionContext(run));
    const int32_t index = StrToInt(run.Param(kReadRegistryRoot));
    result = ReadValueText(run.host.Registry(), run.state, index, PathParam(run, kReadRegistryKey),
                           PathParam(run, kReadRegistryValueName));
  }
  if (run.command == "Read Registry" && IsMarker(result)) result.clear();
  WriteResultVariable(run.state, run.Param(kReadRegistryResultVariable), result, ActionContext(run));
}

// Why the key may not be deleted ('' when it may).
std::string WhyNotToDelete(RegistryHive hive, std::string_view key) {
  if (NamesNoKey(key)) return "the path names no key of its own";
  return WhyNotToDeleteKey(FullKeyPath(hive, key));
}

void DeleteKey(IRegistry& registry, ISystemProbes& system, const EngineState& state, RegistryHive hive,
               std::string_view key) {
  if (system.IsWow64() && Is64BitMode(state))
    registry.DeleteRegistryKey64(hive, key);
  else
    registry.DeleteRegistryKeyTree(hive, View(state), key);
}

void DeleteRegistry(TScriptRun& run) {
  ISystemProbes& system = run.host.SystemProbes();
  const auto view = StatementRegistryViewScope(system, run.state);
  try {
    const RegistryHive hive = HiveOf(StrToInt(run.Param(kDeleteRegistryRoot))).value_or(RegistryHive::CurrentUser);
    const std::string key = PathParam(run, kDeleteRegistryKey);
    if (TextToBool(run.Param(kDeleteRegistryDeleteKey))) {
      if (const std::string refused = WhyNotToDelete(hive, key); !refused.empty())
        run.host.Log("  Delete Registry refused \"" + FullKeyPath(hive, key) + "\": " + refused);
      else
        DeleteKey(run.host.Registry(), system, run.state, hive, key);
    } else {
      run.host.Registry().DeleteRegistryValueIn(hive, View(run.state), key, PathParam(run, kDeleteRegistryValueName));
    }
  } catch (const std::exception&) {
    // The statement reports nothing: a missing key, refused access or a bad root alike.
  }
}

void WriteRegistry(TScriptRun& run) {
  const std::string header = GetCommandHeader(run.state, run.Index());
  RecordActionReached(run.state, header);
  RecordActionValues(run.state, header,
                     {PathParam(run, kWriteRegistryKey), PathParam(run, kWriteRegistryValueName),
                      PathParam(run, kWriteRegistryValue)});
}

}  // namespace

void RegisterRegistryStatements() {
  RegisterStatement("Read Registry", ReadRegistry);
  RegisterStatement("Check Registry", ReadRegistry);
  RegisterStatement("Delete Registry", DeleteRegistry);
  RegisterStatement("Write Registry", WriteRegistry);
}

}  // namespace pkw
