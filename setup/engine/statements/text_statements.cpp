/*
 * Runs the statements that compute texts and numbers into script variables, each registered by
 * name in RegisterTextStatements. Each handler reads its parameters from the run, expands
 * variables in them and writes its result under the run's action context. The work itself sits in
 * ReplaceText, ParseText and Calculate, which take plain values. Set Variable also keeps the list
 * of persistent variables and refreshes the progress dialog when it writes a progress variable.
 * The random operations of Mathematics keep their generator in run.state.memory.mathRandom, so a
 * seed set by one statement carries to later ones.
 */
#include "statements/text_statements.h"

#include <string>

#include "script/conditions.h"
#include "script/statement_param_names.h"
#include "core/engine_state.h"
#include "messages/language_select.h"
#include "portable/string_list.h"
#include "core/script_model.h"
#include "script/script_run.h"
#include "script/statement_params.h"
#include "script/statements_registry.h"
#include "core/variables.h"

namespace pkw {

namespace {

// Separates the variable name in Set Variable's name parameter from its persistence flag. The name
// is what comes before it, and only the exact text TRUE after it makes the variable persistent.
constexpr std::string_view kPersistenceMarker = "$QARN$QARN$";

// The name with its variable marks stripped; when stripping leaves nothing, the name exactly as
// written is kept.
std::string NameWithoutMarks(const std::string& name) {
  std::string stripped = StripVariableMarks(name);
  return stripped.empty() ? name : stripped;
}

// Characters start .. start + count - 1 (1-based); a start before 1 counts as 1, a count below
// 1 gives ''.
std::string Copy(const std::string& s, int64_t start, int64_t count) {
  if (start < 1) start = 1;
  // Guards substr, which throws when its position passes the end. Copy("abcdef", 0, 3) gives
  // "abc", and Copy("abc", 3, 100) gives "c" because substr clamps the count.
  if (count < 1 || start > static_cast<int64_t>(s.size())) return std::string();
  return s.substr(static_cast<size_t>(start - 1), static_cast<size_t>(count));
}

void SetVariableStatement(TScriptRun& run) {
  const std::string context = ActionContext(run);
  std::string value = ExpandVariables(run.state, run.Param(kSetVariableValue));
  // With a language active, the expanded value goes through LocalizeParam for parameter 1 of this
  // statement, and the result is expanded once more.
  if (!ActiveLanguage(run.state).empty())
    value = ExpandVariables(run.state, LocalizeParam(run.state, value, run.Id(), 1));
  std::string name = run.Param(kSetVariableVariable);
  bool persistent = false;
  // A name parameter of COUNT, then the marker, then TRUE gives the variable COUNT, persistent.
  // Any other text after the marker is cut off as well but leaves the variable non-persistent.
  if (size_t marker = name.find(kPersistenceMarker); marker != std::string::npos) {
    persistent = name.substr(marker + kPersistenceMarker.size()) == "TRUE";
    name.resize(marker);
  }
  name = NameWithoutMarks(name);
  WriteResultVariable(run.state, name, value, context);
  // Each name enters the persistent list once, and an empty name never does.
  if (persistent && !name.empty() && run.state.run.PersistentVariables.IndexOf(name) < 0)
    run.state.run.PersistentVariables.Add(name);

  const auto busy = WorkerBusyScope(run.host.Dialogs());
  // Only a write to PROGRESS or PROGRESSTEXT, in any letter case, refreshes the dialog, with
  // PROGRESS read as an integer out of 100. The worker busy scope is held over the refresh.
  if (winlib::AnsiSameText(name, "PROGRESS") || winlib::AnsiSameText(name, "PROGRESSTEXT"))
    run.host.Dialogs().RefreshDialogProgress(GetVariable(run.state, "PROGRESSTEXT"),
                                             ScriptInt(GetVariable(run.state, "PROGRESS")), 100, 0);
}

void ConvertCaseStatement(TScriptRun& run) {
  std::string name = run.Param(kConvertCaseVariable);
  // The variable's current value is expanded as a path and written back under the same name,
  // converted to upper or lower case.
  std::string v = ExpandPath(run.state, GetVariable(run.state, name));
  SetVariable(run.state, name,
              TextToBool(run.Param(kConvertCaseUpperCase)) ? winlib::AnsiUpperCase(v) : winlib::AnsiLowerCase(v),
              ActionContext(run));
}

void ReplaceStringStatement(TScriptRun& run) {
  // The find and replacement texts are expanded, but the variable's stored value is searched as it
  // stands. The result is defined under the upper-cased name.
  std::string name = NameWithoutMarks(run.Param(kReplaceStringVariable));
  std::string result =
      ReplaceText(GetVariable(run.state, name), ExpandVariables(run.state, run.Param(kReplaceStringFind)),
                  ExpandVariables(run.state, run.Param(kReplaceStringReplacement)),
                  TextToBool(run.Param(kReplaceStringIgnoreCase)), TextToBool(run.Param(kReplaceStringReplaceAll)));
  DefineVariable(run.state, winlib::AnsiUpperCase(name), result, ActionContext(run));
}

void ParseStringStatement(TScriptRun& run) {
  const std::string context = ActionContext(run);
  std::string leftName = run.Param(kParseStringLeftVariable), rightName = run.Param(kParseStringRightVariable);
  const auto expanded = [&] {
    return std::pair(ExpandPath(run.state, ExpandVariables(run.state, run.Param(kParseStringSource))),
                     ExpandPath(run.state, ExpandVariables(run.state, run.Param(kParseStringDelimiter))));
  };
  auto [text, delimiter] = expanded();
  // Both result variables are defined before the source is expanded a second time for the cut.
  DefineResultVariable(run.state, leftName, context);
  DefineResultVariable(run.state, rightName, context);
  std::string searchText = text, searchDelimiter = delimiter;
  // Only the searched copies are lowered, so the parts cut from the text keep their own case.
  if (TextToBool(run.Param(kParseStringIgnoreCase))) {
    searchText = winlib::AnsiLowerCase(text);
    searchDelimiter = winlib::AnsiLowerCase(delimiter);
  }
  // The parts are cut from the text expanded again, as the variables now stand.
  ParsedParts parts = ParseText(expanded().first, searchText, searchDelimiter, run.Param(kParseStringMode));
  if (TextToBool(run.Param(kParseStringTrim))) {
    parts.left = std::string(winlib::Trim(parts.left));
    parts.right = std::string(winlib::Trim(parts.right));
  }
  // An empty name receives no part; otherwise the part is defined under the upper-cased name.
  if (!leftName.empty()) DefineVariable(run.state, winlib::AnsiUpperCase(leftName), parts.left, context);
  if (!rightName.empty()) DefineVariable(run.state, winlib::AnsiUpperCase(rightName), parts.right, context);
}

void MathematicsStatement(TScriptRun& run) {
  const std::string context = ActionContext(run);
  std::string name = run.Param(kMathematicsResultVariable);
  // The result variable is defined first, and any failure of Calculate writes '' to it.
  DefineResultVariable(run.state, name, context);
  std::string result = Calculate(run.state.memory.mathRandom, run.Param(kMathematicsOperation),
                                 ExpandVariables(run.state, run.Param(kMathematicsOperandA)),
                                 ExpandVariables(run.state, run.Param(kMathematicsOperandB)))
                           .value_or(std::string());
  if (!name.empty()) SetVariable(run.state, name, result, context);
}

}  // namespace

std::string ReplaceText(const std::string& value, const std::string& find, const std::string& replacement,
                        bool ignoreCase, bool all) {
  // With an empty value, an empty find text, or a find text longer than the value, the value is
  // returned unchanged. An empty find text would otherwise match without moving on.
  if (value.empty() || find.empty() || value.size() < find.size()) return value;
  // The case mapping keeps every byte in place, so positions carry over; a match ignoring case
  // begins where a character does, as the upper-cased forms are compared character by character.
  const std::string hay = ignoreCase ? winlib::AnsiUpperCase(value) : value;
  const std::string needle = ignoreCase ? winlib::AnsiUpperCase(find) : find;
  auto next = [&](size_t from) { return ignoreCase ? winlib::AnsiPos(hay, needle, from) : hay.find(needle, from); };
  std::string out;
  size_t from = 0;
  for (size_t at = next(0); at != std::string::npos; at = next(from)) {
    out.append(value, from, at - from);
    out += replacement;
    // The search resumes past the match, so overlapping matches count once: "aaa" with find "aa"
    // and replacement "b" gives "ba". With all set, "a-b-c" with "-" replaced by "+" gives
    // "a+b+c"; without it, "a+b-c".
    from = at + needle.size();
    if (!all) break;
  }
  out.append(value, from, std::string::npos);
  return out;
}

ParsedParts ParseText(const std::string& text, const std::string& searchText, const std::string& searchDelimiter,
                      std::string_view mode) {
  // Positions are 1-based into the searched text. pos is where the delimiter starts and len is how
  // many characters it takes. The left part holds pos - cut characters, and the right part starts
  // at pos + len.
  const int64_t length = static_cast<int64_t>(searchText.size());
  int64_t pos = 0, len = 1, cut = 1;
  switch (ScriptInt(mode)) {
    // Mode 0 cuts at the first delimiter: "key=value" with "=" gives pos 4, so "key" and "value".
    // When the delimiter is not found, or is empty, pos is just past the end, giving the whole
    // text on the left and '' on the right.
    case 0: {
      len = static_cast<int64_t>(searchDelimiter.size());
      size_t at = searchDelimiter.empty() ? std::string::npos : searchText.find(searchDelimiter);
      pos = at == std::string::npos ? length + 1 : static_cast<int64_t>(at) + 1;
      break;
    }
    // Mode 1 cuts at the last delimiter: a\b\c with a backslash gives a\b and c. When none is
    // found, pos 1 and len 0 put the whole text on the right.
    case 1: {
      len = static_cast<int64_t>(searchDelimiter.size());
      size_t at = searchDelimiter.empty() ? std::string::npos : searchText.rfind(searchDelimiter);
      if (at == std::string::npos) {
        pos = 1;
        len = 0;
      } else {
        pos = static_cast<int64_t>(at) + 1;
      }
      break;
    }
    // Mode 2 counts from the left: "abcdef" with 2 gives "ab" and "cdef". A count of 0 gives ''
    // and the whole text, as Copy lifts start 0 to 1. A delimiter that is no integer leaves pos 0,
    // so both parts are empty.
    case 2: {
      cut = 0;
      if (auto n = TryScriptInt(searchDelimiter)) {
        pos = *n;
        if (*n == 0) {
          pos = 1;
          cut = 1;
          len = -1;
        }
      }
      break;
    }
    // Mode 3 counts from the right: "abcdef" with 2 gives pos 4, so "abcd" and "ef". A count equal
    // to the length makes pos 0 and both parts empty; a larger count puts the whole text on the
    // right.
    case 3:
      cut = 0;
      if (auto n = TryScriptInt(searchDelimiter)) pos = length - *n;
      break;
    default:
      break;
  }
  // pos 0, from an unknown mode or a count that is no integer, gives two empty parts.
  if (pos == 0) return {};
  return {Copy(text, 1, pos - cut), Copy(text, pos + len, INT64_MAX / 2)};
}

std::optional<std::string> Calculate(StatementMemory::MathRandom& random, std::string_view operation,
                                     std::string_view a, std::string_view b) {
  auto op = TryScriptInt(operation);
  // Only operations 0 to 15 exist.
  if (!op || *op < 0 || *op > 15) return std::nullopt;
  int64_t A = 0, B = 0;
  // Operation 11 takes the code of a's first character, so a need not be an integer.
  if (*op != 11) {
    auto v = TryScriptInt(a);
    if (!v) return std::nullopt;
    A = *v;
  }
  // A second operand is read only for the binary operations 0 to 9 and for 13.
  if (*op <= 9 || *op == 13) {
    auto v = TryScriptInt(b);
    if (!v) return std::nullopt;
    B = *v;
  }
  // Shifts use only the low 8 bits of B, so a count of 257 shifts by 1.
  const auto shiftCount = [&] { return static_cast<unsigned>(B & 0xFF); };
  int64_t r = 0;
  switch (*op) {
    case 0:
      r = A + B;
      break;
    case 1:
      r = A - B;
      break;
    case 2:
      r = A * B;
      break;
    case 3:
      if (B == 0) return std::nullopt;
      r = A / B;
      break;
    case 4:
      if (B == 0) return std::nullopt;
      r = A % B;
      break;
    case 5:
      r = A & B;
      break;
    case 6:
      r = A | B;
      break;
    case 7:
      r = A ^ B;
      break;
    // Counts of 64 and more move every bit out.
    case 8:
      r = shiftCount() >= 64 ? 0 : static_cast<int64_t>(static_cast<uint64_t>(A) << shiftCount());
      break;
    case 9:
      // The shift is done unsigned, so zeros come in from the left: -8 shifted right by 1 gives
      // 9223372036854775804.
      r = shiftCount() >= 64 ? 0 : static_cast<int64_t>(static_cast<uint64_t>(A) >> shiftCount());
      break;
    case 10:
      r = ~A;
      break;
    case 11:
      if (a.empty()) return std::nullopt;
      r = static_cast<unsigned char>(a[0]);
      break;
    case 12:
      // Answers with the character whose code is A's low byte, not with a number.
      return std::string(1, static_cast<char>(A & 0xFF));
    case 13:
      // Sets the generator's multiplier and increment, and answers with their sum.
      random.multiplier = static_cast<int32_t>(A);
      random.increment = static_cast<int32_t>(B);
      r = A + B;
      break;
    case 14:
      random.current = static_cast<int32_t>(A);
      r = random.current;
      break;
    // The next value is multiplier * current + increment in 32 bits with wraparound. current keeps
    // that value modulo 32767, and the answer is the value modulo A. With multiplier 3, increment
    // 1, current 5 and A 10, the value is 16, so current becomes 16 and the answer is "6". With A
    // 0 the generator still moves on before the operation fails.
    case 15: {
      uint32_t wrapped = static_cast<uint32_t>(random.multiplier) * static_cast<uint32_t>(random.current) +
                         static_cast<uint32_t>(random.increment);
      int32_t x = static_cast<int32_t>(wrapped);
      random.current = x % 32767;
      if (A == 0) return std::nullopt;
      r = x % A;
      break;
    }
  }
  return std::to_string(r);
}

void RegisterTextStatements() {
  RegisterStatement("Set Variable", SetVariableStatement);
  RegisterStatement("Convert Case", ConvertCaseStatement);
  RegisterStatement("Replace String", ReplaceStringStatement);
  RegisterStatement("Parse String", ParseStringStatement);
  RegisterStatement("Mathematics", MathematicsStatement);
}

}  // namespace pkw
