/*
 * Carries the engine's reads and writes of variables to the state's store. Reads and expansion
 * call the store directly. Writes pass through SetVariable, which in silent mode upper-cases the
 * name and keeps the values given on the command line. ExpandPath and the two newline converters
 * each rework the text in one pass from left to right. Export and import move the whole store as
 * comma text, and import checks all of the text before it swaps the store's content under one
 * write lock.
 */
#include "core/variables.h"

#include "core/engine_state.h"
#include "core/int_text.h"
#include "portable/string_list.h"

namespace pkw {

namespace {

// Steps by two because CommandLineOverrides alternates names and values, so only names are
// compared. The comparison ignores letter case.
bool IsCommandLineOverride(const RunState& run, std::string_view name) {
  for (int i = 0; i < run.CommandLineOverrides.Count(); i += 2) {
    if (winlib::AnsiSameText(run.CommandLineOverrides[i], name)) return true;
  }
  return false;
}

// Strips the marks only when the text opens with '$' and its next '$' is the last character. "$A$"
// gives "A", while "A" and "$A$B$" are looked up as written.
std::string ReduceReference(std::string_view reference) {
  if (reference.size() >= 2 && reference.front() == '$' && reference.find('$', 1) == reference.size() - 1)
    return std::string(reference.substr(1, reference.size() - 2));
  return std::string(reference);
}

}  // namespace

std::string GetVariable(const EngineState& state, std::string_view name) {
  std::string value;
  state.variables.TryGetValue(name, value);
  return value;
}

void DefineVariable(EngineState& state, std::string_view name, std::string_view value, std::string_view context) {
  if (name.empty()) return;
  // Only a defined name goes through SetVariable. An undefined one is defined as given, without
  // the silent-mode upper-casing or the command-line check.
  if (state.variables.IsDefined(name))
    SetVariable(state, name, value, context);
  else
    state.variables.Define(name, value);
}

void SetVariable(EngineState& state, std::string_view name, std::string_view value, std::string_view context) {
  std::string key(name);
  // Example: in silent mode with DIR given on the command line, a write to "dir" from context "Set
  // Variable Action" is dropped. The same write from kContextInjectOverride is stored under "DIR".
  if (state.run.SilentMode) {
    key = winlib::AnsiUpperCase(name);
    if (context != kContextInjectOverride && IsCommandLineOverride(state.run, key)) return;
  }
  if (state.variables.IsDefined(key))
    state.variables.SetValue(key, value);
  else if (!key.empty())
    state.variables.Define(key, value);
}

bool IsVariableDefined(const EngineState& state, std::string_view name) { return state.variables.IsDefined(name); }

void ClearVariables(EngineState& state) { state.variables.Clear(); }

std::string ExpandVariables(const EngineState& state, std::string_view text) { return state.variables.Expand(text); }

std::string ExpandVariablesQuoted(const EngineState& state, std::string_view text) {
  return state.variables.ExpandQuoted(text);
}

std::string ExpandPath(const EngineState& state, std::string_view text) {
  std::string t = ExpandVariables(state, text);
  // The loop below would shrink a leading pair of backslashes to one, so one extra goes in front.
  // \\srv\x therefore comes out as given.
  const bool unc = t.size() >= 2 && t[0] == '\\' && t[1] == '\\';
  std::string out;
  out.reserve(t.size() + 1);
  if (unc) out += '\\';
  for (size_t i = 0; i < t.size(); ++i) {
    out += t[i];
    // A backslash followed by another swallows it, so runs collapse from the left: three give two,
    // and four give two.
    if (t[i] == '\\' && i + 1 < t.size() && t[i + 1] == '\\') ++i;
  }
  return out;
}

std::string GetVariableValue(const EngineState& state, std::string_view reference) {
  std::string value;
  // TryGetValue's result decides whether the name is undefined, so a defined but empty variable
  // gives '' in both forms, never the NX marker.
  if (!state.variables.TryGetValue(ReduceReference(reference), value)) return std::string();
  return ExpandVariables(state, value);
}

std::string GetVariableValueNX(const EngineState& state, std::string_view reference) {
  std::string value;
  if (!state.variables.TryGetValue(ReduceReference(reference), value)) return std::string(kUndefinedValueNX);
  return ExpandVariables(state, value);
}

bool TextToBool(std::string_view text) { return text == "-1" || winlib::AnsiUpperCase(text) == "TRUE"; }

std::string BoolToText(bool value) { return value ? "TRUE" : "FALSE"; }

std::string NewlineMarkersToCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    // The cheap '$' test comes first. substr stops at the text's end, so a cut-off "$NEWL" at the
    // end fails the compare and is copied unchanged.
    if (text[i] == '$' && winlib::AnsiSameText(text.substr(i, kNewlineMarker.size()), kNewlineMarker)) {
      out += "\r\n";
      i += kNewlineMarker.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

std::string CrLfToNewlineMarkers(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += kNewlineMarker;
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string ExportVariables(const EngineState& state) {
  winlib::TStringList pairs;
  state.variables.ExportPairs(pairs);
  return pairs.CommaText();
}

bool ImportVariables(EngineState& state, std::string_view text) {
  winlib::CommaTextItems parsed = winlib::ParseCommaText(text);
  const auto& items = parsed.items;
  // Everything is checked before the lock is taken and the store cleared, so a refused text leaves
  // every entry as it was.
  if (!parsed.wellFormed || items.empty() || items.size() % 2 != 0) return false;
  for (size_t i = 0; i < items.size(); i += 2) {
    if (items[i].empty()) return false;
  }
  // One lock for the whole exchange: no reader sees the store half replaced.
  TVariableLock lock(state.variables, true);
  state.variables.Clear();
  // The pairs go in through Define directly, so no upper-casing and no command-line override check
  // apply.
  for (size_t i = 0; i < items.size(); i += 2) state.variables.Define(items[i], items[i + 1]);
  return true;
}

std::string HiddenPropertyNames(const EngineState& state) {
  std::string names = GetVariable(state, "MSIHIDDENPROPERTIES");
  for (const std::string& name : state.run.SecretVariableNames) {
    // The ';' goes only between parts. An empty MSIHIDDENPROPERTIES with secrets B and C gives
    // "B;C"; "A" with them gives "A;B;C".
    if (!names.empty()) names += ';';
    names += name;
  }
  return names;
}

std::string DialogFilePath(const SetupPaths& paths, std::string_view dialogName) {
  return paths.SupportDir + std::string(dialogName) + ".dfm";
}

int32_t NextVersionPart(std::string& text) {
  if (text.empty()) return 0;
  size_t dot = text.find('.');
  if (dot == std::string::npos) {
    int32_t v = StrToIntDef(text, 0);
    text.clear();
    return v;
  }
  // StrToInt raises before the erase below, which is why a bad part leaves the text unchanged.
  int32_t v = StrToInt(std::string_view(text).substr(0, dot));
  text.erase(0, dot + 1);
  return v;
}

}  // namespace pkw
