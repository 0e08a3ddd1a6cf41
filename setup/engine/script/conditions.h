#pragma once
// Conditions of the install script: the comparison forms of "If" / "Else If" and the boolean
// expressions of "Evaluate Expression".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pkw {

struct EngineState;

// Integers as script texts write them: leading blanks, an optional sign, then decimal digits,
// or hexadecimal digits after "$", "x", "X", "0x" or "0X". Nothing may follow; the value must
// fit 32 bits. Empty otherwise.
std::optional<int32_t> TryScriptInt(std::string_view text);
// TryScriptInt, raising EConvertError "'<text>' is not a valid integer value".
int32_t ScriptInt(std::string_view text);

// One comparison of an "If": the variable's value v with the expanded comparison value c by
// form "0".."4" (numeric when both read as integers, else textual); any other form is false.
bool CompareByForm(std::string_view form, std::string_view v, std::string_view c);

// The condition of an "If" / "Else If": variable name (as $NAME$ or NAME; form "5" takes it as
// written), form, the comparison value already expanded, negate (a text boolean).
bool EvaluateCondition(const EngineState& state, std::string_view variable, std::string_view form,
                       std::string_view comparison, std::string_view negate);

// Expressions nested deeper than this many parentheses are a syntax error.
inline constexpr int kMaxExpressionDepth = 200;

// "TRUE", "FALSE" or "ERROR" for an expression of quoted texts:
//   expression := primary { connective primary }      (left to right, no precedence)
//   primary    := "(" expression ")" | comparison
//   comparison := quoted operator quoted             operator: = <> <= < >= >
//   quoted     := '"' { char | '""' } '"'             connective: and | or
std::string EvaluateExpression(std::string_view text);
// The script check's test: every "$" read as a double quote, then evaluated; valid unless ERROR.
bool IsExpressionValid(std::string_view text);

}  // namespace pkw
