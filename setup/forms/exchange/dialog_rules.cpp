/*
 * Runs a page's rule lines. Each line is cut at fixed delimiters into a test (component, property,
 * value, and = or <>) and an assignment, and properties are read and written as designer text
 * through the class property tables. ApplyDialogRules walks the lines in file order. For each
 * target property it changes, it fires the event that property's control fires, which can run the
 * rules again through the page's handlers. page.ruleDepth and page.ruleBudget are shared by these
 * nested runs, so chains of rules end. UseDialogRules binds the firing and logging into
 * shared.applyRules.
 */
#include "forms/exchange/dialog_rules.h"

#include "forms/exchange/class_exchange.h"

#include "portable/scope_exit.h"
#include "portable/string_list.h"

namespace pkw::forms {

namespace {

// Takes the text before the first delim out of t (and the delimiter with it). When there is
// none the part is empty and only the delimiter's length goes from the front.
std::string Take(std::string& t, std::string_view delim, bool& found) {
  // found is only ever cleared, never set. After a chain of Takes it is false if any delimiter was
  // missing. Example: t "A.B = 1" with "." gives "A" and leaves "B = 1"; t "xyz" with " := " gives
  // "" and leaves "".
  const size_t at = t.find(delim);
  if (at == std::string::npos) {
    found = false;
    t.erase(0, std::min(delim.size(), t.size()));
    return std::string();
  }
  std::string part = t.substr(0, at);
  t.erase(0, at + delim.size());
  return part;
}

const FormComponent* FindComponent(const Page& page, std::string_view name) {
  for (const FormComponent& c : page.model.components)
    if (winlib::AsciiSameText(c.name, name)) return &c;
  return nullptr;
}

// The event a control fires when the property behind field changes under it, as the class
// library's controls do; '' when it fires none.
std::string_view ChangeEvent(const FormComponent& c, Field field) {
  const auto changed = ExchangeOf(*c.cls).changed;
  return changed ? changed(field) : std::string_view();
}

void Log(const RuleActions& actions, const std::string& line) {
  if (actions.log) actions.log(line);
}

}  // namespace

DialogRule ParseDialogRule(std::string_view line) {
  DialogRule r;
  // The first four characters are dropped unread; a shorter line starts the parse with found
  // already false.
  std::string t(line.substr(std::min<size_t>(4, line.size())));
  bool found = line.size() >= 4;
  r.negate = t.find(" <> ") != std::string::npos;
  r.leftComp = Take(t, ".", found);
  r.leftProp = Take(t, r.negate ? " <> " : " = ", found);
  // The value ends at ")  THEN  ", with two blanks on each side of THEN.
  r.value = Take(t, ")  THEN  ", found);
  r.targetComp = Take(t, ".", found);
  r.targetProp = Take(t, " := ", found);
  r.newValue = Take(t, ";", found);
  r.complete = found;
  return r;
}

std::vector<std::string> RuleLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    // A CR LF pair is consumed as one break, so "a\r\nb" gives "a", "b" and not an empty line
    // between them. A trailing break adds no final empty line, because the loop stops once start
    // reaches the end.
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

std::string GetComponentProperty(const Page& page, std::string_view component, std::string_view property) {
  std::string value;
  const FormComponent* c = FindComponent(page, component);
  if (!c || !GetProperty(*c, property, value)) return std::string();
  return value;
}

SetResult SetComponentProperty(Page& page, std::string_view component, std::string_view property,
                               std::string_view text) {
  auto* c = const_cast<FormComponent*>(FindComponent(page, component));
  const PropertyDef* def = c && c->cls ? FindProperty(*c->cls, property) : nullptr;
  std::string before, after;
  // Missing covers an unknown component, a class without that property, and a property that cannot
  // be read.
  if (!def || !GetProperty(*c, property, before)) return SetResult::Missing;
  if (!SetProperty(*c, property, text)) return SetResult::Invalid;
  GetProperty(*c, property, after);
  // Change is judged on the text read back, so a write that leaves the same designer text fires
  // nothing.
  if (after == before) return SetResult::Unchanged;
  // A radio button checked unchecks the others of its group (the same parent).
  if (c->cls->kind == ControlKind::RadioButton && def->field == Field::Checked && c->checked)
    for (FormComponent& o : page.model.components)
      if (&o != c && o.cls && o.cls->kind == ControlKind::RadioButton && o.parent == c->parent) o.checked = false;
  return SetResult::Changed;
}

void ResolveRuleValue(const Page& page, std::string& value) {
  // Only the first dot splits, so "1.5" looks for a component named "1", finds none, and stays
  // "1.5".
  const size_t dot = value.find('.');
  if (dot == std::string::npos) return;
  const FormComponent* c = FindComponent(page, std::string_view(value).substr(0, dot));
  std::string text;
  if (c && GetProperty(*c, std::string_view(value).substr(dot + 1), text)) value = text;
}

void ApplyDialogRules(Page& page, const RuleActions& actions) {
  const std::string& file = page.model.file;
  // Budget and guard reset only in the outermost evaluation, so nested evaluations draw on the
  // same 4096 lines.
  if (page.ruleDepth == 0) {
    page.ruleBudget = kMaxRuleLinesPerEvaluation;
    page.ruleGuardMet = false;
  }
  // A ninth nested level returns at once. The message is logged once per outermost evaluation,
  // because ruleGuardMet stays set until the next reset.
  if (page.ruleDepth >= kMaxRuleDepth) {
    if (!page.ruleGuardMet)
      Log(actions, "Dialog rules of " + file + " nested more than " + std::to_string(kMaxRuleDepth) +
                       " deep: the deeper evaluations are skipped");
    page.ruleGuardMet = true;
    return;
  }
  ++page.ruleDepth;
  // A handler that raises still leaves the depth as it found it.
  const winlib::ScopeExit leave([&page] { --page.ruleDepth; });
  // Read before rulesLogged is set, so malformed lines are reported only by the page's first
  // evaluation ever.
  const bool logLines = !page.rulesLogged;
  page.rulesLogged = true;
  const std::vector<std::string> lines = RuleLines(page.rules);
  for (size_t n = 0; n < lines.size(); ++n) {
    // Blank lines also spend budget.
    if (--page.ruleBudget < 0) {
      // Every line so far ran once in this one evaluation: the file itself is that long.
      const bool cut = page.ruleDepth == 1 && n == static_cast<size_t>(kMaxRuleLinesPerEvaluation);
      // Only the call that takes the budget to exactly -1 logs; deeper or later calls find it
      // lower and just stop.
      if (page.ruleBudget == -1)
        Log(actions, "Dialog rules of " + file +
                         (cut ? " hold more than " + std::to_string(kMaxRuleLinesPerEvaluation) +
                                    " lines: the lines after them are skipped"
                              : std::string(" keep setting each other: evaluation ended")));
      break;
    }
    if (winlib::Trim(lines[n]).empty()) continue;
    const DialogRule rule = ParseDialogRule(lines[n]);
    // n + 1 gives the one-based line number of the rule file.
    const std::string where = file + ".pkwf line " + std::to_string(n + 1);
    if (!rule.complete) {
      if (logLines) Log(actions, "Dialog rule skipped, not in the rule format: " + where + ": " + lines[n]);
      continue;
    }
    std::string value = rule.value;
    ResolveRuleValue(page, value);
    // The comparison is exact text, letter case included; an unknown left side reads as ''.
    const bool equal = GetComponentProperty(page, rule.leftComp, rule.leftProp) == value;
    // For " = " a line acts only when equal, for " <> " only when not equal.
    if (equal == rule.negate) continue;
    std::string newValue = rule.newValue;
    ResolveRuleValue(page, newValue);
    switch (SetComponentProperty(page, rule.targetComp, rule.targetProp, newValue)) {
      case SetResult::Changed:
        if (actions.fire) {
          // Changed implies the component and the property exist, so both lookups succeed here.
          // The component index comes from the pointer's offset in the vector.
          const auto* c = FindComponent(page, rule.targetComp);
          const std::string_view event = ChangeEvent(*c, FindProperty(*c->cls, rule.targetProp)->field);
          if (!event.empty()) actions.fire(page, static_cast<int>(c - page.model.components.data()), event);
        }
        break;
      case SetResult::Invalid:
        Log(actions, "Dialog rule of " + where + ": \"" + newValue + "\" is not a valid value for " + rule.targetComp +
                         "." + rule.targetProp);
        break;
      case SetResult::Unchanged:
      case SetResult::Missing:
        break;
    }
  }
}

void UseDialogRules(DialogShared& shared, PageExchange& exchange, std::function<void(std::string_view)> log) {
  RuleActions actions;
  // exchange is captured by reference, so it must outlive shared.applyRules.
  actions.fire = [&exchange](Page& page, int component, std::string_view event) {
    exchange.Fire(page, component, event);
  };
  actions.log = std::move(log);
  shared.applyRules = [actions = std::move(actions)](Page& page) { ApplyDialogRules(page, actions); };
}

}  // namespace pkw::forms
