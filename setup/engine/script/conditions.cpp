/*
 * Reads script integers and decides the conditions of "If" / "Else If" and the quoted-text
 * expressions of "Evaluate Expression". CompareByForm compares numerically when both sides read as
 * integers through TryScriptInt, and compares as text otherwise. ExpressionReader parses the
 * expression recursively: OrChain joins the results of Primary, Primary handles parenthesised
 * groups and comparisons, and a depth counter bounds the nesting. EvaluateExpression wraps the
 * text in parentheses before parsing, and IsExpressionValid applies the same parse to unexpanded
 * script text.
 */
#include "script/conditions.h"
#include "script/statement_param_names.h"

#include <string>

#include "core/errors.h"
#include "core/int_text.h"
#include "portable/string_list.h"
#include "core/script_model.h"
#include "script/script_run.h"
#include "script/statement_params.h"
#include "script/statements_registry.h"
#include "core/variables.h"

namespace pkw {

std::optional<int32_t> TryScriptInt(std::string_view text) {
  // The "x" and "X" prefixes read as "0x"; the rest is the common integer reader.
  size_t p = 0;
  while (p < text.size() && text[p] == ' ') ++p;
  size_t q = p;
  if (q < text.size() && (text[q] == '+' || text[q] == '-')) ++q;
  // Only an "x" right after the blanks and sign is rewritten, and the blanks are kept. For
  // example, " -x1F" becomes " -0x1F". A leading "0x" is left alone because its first character is
  // '0'.
  if (q < text.size() && (text[q] == 'x' || text[q] == 'X')) {
    std::string rewritten(text.substr(0, q));
    rewritten += "0x";
    rewritten.append(text.substr(q + 1));
    return TryStrToInt(rewritten);
  }
  return TryStrToInt(text);
}

int32_t ScriptInt(std::string_view text) {
  if (auto v = TryScriptInt(text)) return *v;
  throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

namespace {

// The forms' codes, from comparison_forms.def (the builder's guide lists the same rows).
enum ComparisonForm : char {
#define PKW_COMPARISON(name, code, text) kForm##name = code,
#include "script/comparison_forms.def"
#undef PKW_COMPARISON
};

}  // namespace

bool CompareByForm(std::string_view form, std::string_view v, std::string_view c) {
  // A form is exactly one character whose code lies between kFormEqual and kFormSameText; an empty
  // form, a longer form or an out-of-range code gives false.
  if (form.size() != 1 || form[0] < kFormEqual || form[0] > kFormSameText) return false;
  auto nv = TryScriptInt(v), nc = TryScriptInt(c);
  // With two integers, only the Greater form compares by size; every other form means numeric
  // equality. For example, "010" and "10" with the Contains form are both 10, so the result is
  // true.
  if (nv && nc) return form[0] == kFormGreater ? *nv > *nc : *nv == *nc;
  switch (form[0]) {
    case kFormEqual:
      return v == c;
    case kFormContains:
      // An empty comparison value never counts as contained.
      return !c.empty() && v.find(c) != std::string_view::npos;
    case kFormGreater:
      return v.compare(c) > 0;
    case kFormContainsAnyCase:
      return !c.empty() && winlib::AnsiPos(winlib::AnsiUpperCase(v), winlib::AnsiUpperCase(c)) != std::string::npos;
    // Every remaining in-range code compares the two texts, ignoring ASCII letter case.
    default:
      return winlib::AsciiSameText(v, c);
  }
}

bool EvaluateCondition(const EngineState& state, std::string_view variable, std::string_view form,
                       std::string_view comparison, std::string_view negate) {
  bool result;
  if (form.size() == 1 && form[0] == kFormDefined) {
    result = IsVariableDefined(state, variable);
  } else {
    std::string name = StripVariableMarks(variable);
    // A variable not written as $NAME$ strips to '', so the text is then taken as the plain name.
    if (name.empty()) name = variable;
    result = CompareByForm(form, GetVariable(state, name), comparison);
  }
  // A true negate flips the result.
  return result != TextToBool(negate);
}

// ---- Expressions ------------------------------------------------------------------------

namespace {

// The comparison operators return 1 or 0, which line up with kTrue and kFalse.
constexpr int kTrue = 1, kFalse = 0, kError = -1;

class ExpressionReader {
 public:
  explicit ExpressionReader(std::string_view text) : s_(text) {}

  // Connectives are applied strictly left to right, so "a or b and c" means "(a or b) and c". The
  // chain stops before a ')' or at the end without consuming it; the caller checks what follows.
  int OrChain() {
    int a = Primary();
    if (a == kError) return kError;
    for (;;) {
      SkipBlanks();
      if (p_ >= s_.size() || s_[p_] == ')') return a;
      // Connectives are case-sensitive and end at a blank or quote; "AND", or "and(" written
      // without a blank, gives kError.
      std::string_view connective = Word();
      // The right operand is always parsed, with no short-circuit, so a syntax error anywhere
      // yields kError.
      int b = Primary();
      if (b == kError) return kError;
      if (connective == "and")
        a = (a == kTrue && b == kTrue) ? kTrue : kFalse;
      else if (connective == "or")
        a = (a == kTrue || b == kTrue) ? kTrue : kFalse;
      else
        return kError;
    }
  }

  bool AtEnd() const { return p_ >= s_.size(); }

 private:
  int Primary() {
    SkipBlanks();
    if (p_ >= s_.size()) return kError;
    if (s_[p_] == '(') {
      // depth_ counts the open groups, including the wrapping group added by EvaluateExpression,
      // so user text may nest 199 levels.
      if (++depth_ > kMaxExpressionDepth) return kError;
      ++p_;
      int r = OrChain();
      --depth_;
      SkipBlanks();
      if (p_ >= s_.size() || s_[p_] != ')') return kError;
      ++p_;
      return r;
    }
    if (s_[p_] == '"') return Comparison();
    return kError;
  }

  int Comparison() {
    std::string left, right;
    SkipBlanks();
    if (!Quoted(left)) return kError;
    SkipBlanks();
    std::string_view op = Word();
    SkipBlanks();
    if (!Quoted(right)) return kError;
    SkipBlanks();
    // The comparison is byte-wise and case-sensitive; for example, "abc" < "abd" gives 1.
    int c = left.compare(right);
    if (op == "=") return c == 0;
    if (op == "<>") return c != 0;
    if (op == "<=") return c <= 0;
    if (op == "<") return c < 0;
    if (op == ">=") return c >= 0;
    if (op == ">") return c > 0;
    return kError;
  }

  bool Quoted(std::string& out) {
    if (p_ >= s_.size() || s_[p_] != '"') return false;
    ++p_;
    for (;;) {
      if (p_ >= s_.size()) return false;
      char ch = s_[p_++];
      if (ch != '"') {
        out += ch;
      } else if (p_ < s_.size() && s_[p_] == '"') {
        out += '"';
        ++p_;
      } else {
        return true;
      }
    }
  }

  // The run of characters up to the next blank or double quote.
  std::string_view Word() {
    size_t start = p_;
    while (p_ < s_.size() && s_[p_] != ' ' && s_[p_] != '"') ++p_;
    return s_.substr(start, p_ - start);
  }

  void SkipBlanks() {
    while (p_ < s_.size() && s_[p_] == ' ') ++p_;
  }

  std::string_view s_;
  size_t p_ = 0;
  int depth_ = 0;
};

}  // namespace

std::string EvaluateExpression(std::string_view text) {
  std::string wrapped;
  wrapped.reserve(text.size() + 2);
  wrapped += '(';
  wrapped.append(text);
  wrapped += ')';
  ExpressionReader reader(wrapped);
  int r = reader.OrChain();
  // AtEnd rejects trailing text. For example, "a"="a") becomes ("a"="a")), and the reader stops
  // before the last ')'. Empty text fails because "()" holds no primary.
  if (r == kError || !reader.AtEnd()) return "ERROR";
  return r == kTrue ? "TRUE" : "FALSE";
}

bool IsExpressionValid(std::string_view text) {
  std::string t(text);
  // Check-time text still holds $NAME$ references, so each '$' is turned into a quote to make them
  // parse as quoted texts. For example, $A$ = "x" is read as "A" = "x".
  for (char& ch : t)
    if (ch == '$') ch = '"';
  return EvaluateExpression(t) != "ERROR";
}

// ---- "Evaluate Expression" ----------------------------------------------------------------

void RegisterConditionStatements() {
  RegisterStatement("Evaluate Expression", [](TScriptRun& run) {
    // Variable references in the expression are expanded before it is evaluated; the result
    // variable receives "TRUE", "FALSE" or "ERROR".
    WriteResultVariable(run.state, run.Param(kEvaluateExpressionResultVariable),
                        EvaluateExpression(ExpandVariablesQuoted(run.state, run.Param(kEvaluateExpressionExpression))),
                        ActionContext(run));
  });
}

}  // namespace pkw
