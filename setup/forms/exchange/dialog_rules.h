#pragma once
// A page's rules: each line of the rule file beside the designer file makes one control
// property follow another ("when this property has (or has not) this value, set that property
// to that value"). Lines are evaluated in file order after every handler write, progress
// refresh, fill and detach; property values are read and written by name through the control
// classes' property tables, in the designer's text forms (True / False for Booleans).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "forms/exchange/dialog_exchange.h"

namespace pkw::forms {

// One rule line: four characters not read, then
//   LeftComp "." LeftProp (" = " | " <> ") Value ")  THEN  " TargetComp "." TargetProp " := " NewValue ";"
struct DialogRule {
  bool negate = false;
  std::string leftComp, leftProp, value, targetComp, targetProp, newValue;
  // Every delimiter was found where the format puts it; a line that is not complete is
  // skipped by the evaluation (its parts would come from the wrong places).
  bool complete = false;
};

// Never fails: a delimiter that is missing gives an empty part, and only its length is
// dropped from the front.
DialogRule ParseDialogRule(std::string_view line);

// The rule file's lines in file order, empty ones included (CR LF, LF or CR end a line).
std::vector<std::string> RuleLines(std::string_view fileText);

// The property's current text; '' when the page owns no such component (letter case ignored;
// the page itself is not among them) or its class has no such property.
std::string GetComponentProperty(const Page& page, std::string_view component, std::string_view property);

enum class SetResult { Changed, Unchanged, Missing, Invalid };
// Sets the property from text; a missing component or property does nothing, a text the
// property cannot take (a word for a number) is Invalid and changes nothing.
SetResult SetComponentProperty(Page& page, std::string_view component, std::string_view property,
                               std::string_view text);

// A value of the form Component.Property becomes that property's text when the page has both;
// anything else (1.5, readme.txt, an unknown name) stays as written.
void ResolveRuleValue(const Page& page, std::string& value);

// Nested evaluations (a rule's write fires a handler that runs the rules again) stop at this
// depth, and one outermost evaluation looks at no more than this many lines in all, so rules
// that chase each other end.
inline constexpr int kMaxRuleDepth = 8;
inline constexpr int kMaxRuleLinesPerEvaluation = 4096;

struct RuleActions {
  // A changed property fires the event the control fires for it (an edit's text: OnChange,
  // a check box's state: OnClick ...); nothing when unset.
  std::function<void(Page&, int component, std::string_view event)> fire;
  // Skipped lines, invalid values and the depth guard, for the setup log.
  std::function<void(std::string_view)> log;
};

void ApplyDialogRules(Page& page, const RuleActions& actions);

// Makes the pages of shared run their rules through exchange's handlers.
void UseDialogRules(DialogShared& shared, PageExchange& exchange, std::function<void(std::string_view)> log);

}  // namespace pkw::forms
