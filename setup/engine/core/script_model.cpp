/*
 * Turns the script's parallel line lists into Statements, looks up command headers, expands #NAME#
 * compiler variables and checks $NAME$ references. BuildStatements works on the lists alone; the
 * other functions only read the ScriptModel or EngineState they are given.
 */
#include "core/script_model.h"

#include <set>
#include <unordered_map>

#include "core/errors.h"
#include "core/variables.h"

namespace pkw {

std::vector<Statement> BuildStatements(const std::vector<std::string>& commands, const std::vector<std::string>& ids,
                                       const std::vector<std::string>& flags, const std::vector<std::string>& media,
                                       const std::vector<std::string>& parameters) {
  // A list shorter than commands reads as empty past its end, so ids, flags and media may run
  // short.
  const auto line = [](const std::vector<std::string>& list, size_t k) { return k < list.size() ? list[k] : ""; };
  // Where each statement's block opens: the first line equal to its id, letter case ignored.
  std::unordered_map<std::string, size_t> firstLine;
  // Walking backwards lets the earliest matching line win, because each later assignment
  // overwrites with a smaller index.
  for (size_t p = parameters.size(); p-- > 0;) firstLine[winlib::AnsiUpperCase(parameters[p])] = p;
  std::vector<size_t> opens(commands.size(), parameters.size());
  // parameters.size() marks "no block" and is also the end sentinel here, so upper_bound below
  // always finds a next start.
  std::set<size_t> blockStarts{parameters.size()};
  for (size_t k = 0; k < commands.size(); ++k) {
    const std::string id = line(ids, k);
    if (auto found = firstLine.find(winlib::AnsiUpperCase(id)); !id.empty() && found != firstLine.end()) {
      opens[k] = found->second;
      blockStarts.insert(found->second);
    }
  }
  std::vector<Statement> statements(commands.size());
  for (size_t k = 0; k < commands.size(); ++k) {
    Statement& s = statements[k];
    s.command = commands[k];
    s.id = line(ids, k);
    s.disabled = line(flags, k) == "C";
    s.media = line(media, k);
    if (opens[k] == parameters.size()) continue;
    const size_t end = *blockStarts.upper_bound(opens[k]);
    s.params.assign(parameters.begin() + static_cast<std::ptrdiff_t>(opens[k]) + 1,
                    parameters.begin() + static_cast<std::ptrdiff_t>(end));
  }
  return statements;
}

std::string GetCommandHeader(const EngineState& state, int k) {
  std::string result;
  // The header is the line just before the one spelling k; a position of 0 or below leaves the
  // result empty.
  int p = state.script.CommandHeaders.IndexOf(std::to_string(k));
  if (p > 0) result = state.script.CommandHeaders[p - 1];
  if (result.empty() && !state.run.QuietHeaderLookup)
    throw EScriptError("Unable to obtain command headers. Please rebuild your project.");
  return result;
}

namespace {

// Replaces every occurrence of pattern, compared ignoring letter case; inserted text is not
// searched again. Once the result would pass limit, the rest is kept as it is.
std::string ReplaceAllIgnoreCase(const std::string& text, const std::string& pattern, std::string_view value,
                                 size_t limit) {
  if (pattern.empty() || text.size() < pattern.size()) return text;
  const unsigned char first = winlib::AnsiUpperChar(static_cast<unsigned char>(pattern[0]));
  std::string out;
  size_t from = 0;
  // Character by character: a match never begins inside a double-byte character.
  for (size_t i = 0; i + pattern.size() <= text.size();) {
    if (winlib::AnsiUpperChar(static_cast<unsigned char>(text[i])) == first &&
        winlib::AnsiSameText(std::string_view(text).substr(i, pattern.size()), pattern)) {
      // Stops before the append that would pass limit; from still marks the remainder, which is
      // appended unchanged below.
      if (out.size() + (i - from) + value.size() > limit) break;
      out.append(text, from, i - from);
      out.append(value);
      i += pattern.size();
      from = i;
    } else {
      i += winlib::AnsiCharLength(text, i);
    }
  }
  // With no replacement made, out is still empty, so the original text is returned.
  if (from == 0) return text;
  out.append(text, from, std::string::npos);
  return out;
}

}  // namespace

std::string ExpandCompilerVariables(const ScriptModel& script, std::string_view text) {
  std::string current(text);
  for (int walk = 1;; ++walk) {
    if (current.find('#') == std::string::npos) return current;
    std::string result = current;
    // Entries come in name-then-value pairs; an odd last entry is ignored.
    for (int i = 0; i + 1 < script.CompilerVariables.Count() && result.size() <= kMaxCompilerExpansionBytes; i += 2) {
      result = ReplaceAllIgnoreCase(result, "#" + script.CompilerVariables[i] + "#", script.CompilerVariables[i + 1],
                                    kMaxCompilerExpansionBytes);
    }
    // A result equal to current means no pair matched, so another walk would change nothing.
    if (walk >= kMaxCompilerVariableWalks || result.size() >= kMaxCompilerExpansionBytes ||
        result.find('$') == std::string::npos || result == current)
      return result;
    current = std::move(result);
  }
}

std::string StripVariableMarks(std::string_view text) {
  // The text must start with $ and end with the only other $: "$A$" gives A, while "$$", "$A",
  // "A$" and "$A$B$" give ''.
  if (text.empty() || text.find('$') != 0) return std::string();
  std::string_view rest = text.substr(1);
  if (rest.empty() || rest.find('$') != rest.size() - 1) return std::string();
  return std::string(rest.substr(0, rest.size() - 1));
}

bool CheckVariableReference(const EngineState& state, std::string_view text, bool referenceOnly) {
  std::string name = StripVariableMarks(text);
  if (name.empty()) return referenceOnly || IsVariableDefined(state, text);
  return IsVariableDefined(state, name);
}

}  // namespace pkw
