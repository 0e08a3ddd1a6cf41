/*
 * A fixed table of faulty scripts, each paired with the failing index and the exact message the
 * script check is expected to report, plus a lookup of one case by name. CheckFixtures builds the
 * list once, and FindCheckFixture searches that same list, so the pointers it returns stay valid
 * for the whole run.
 */
#pragma once
// One faulty script per failure text of the script check, with the failing index.
#include <string>
#include <vector>

#include "script/script_check.h"

namespace pkw::test {

// One case: the name a test looks it up by, the script as statement lines, and what the check must
// report for it.
struct CheckFixture {
  const char* name;
  std::vector<std::string> script;
  // Index of the failing statement, or kBlockBalanceFailure where the fault is the balance of END
  // statements rather than one statement.
  int index;
  std::string message;
};

// A function-local static, built on the first call and shared afterwards; nothing changes it, so
// callers may keep references into it.
inline const std::vector<CheckFixture>& CheckFixtures() {
  static const std::vector<CheckFixture> fixtures = {
      {"label_nested",
       {"Set Variable|T|1", "If|T|0|1|FALSE", "Label|inside", "End"},
       2,
       "LABEL statements cannot be nested inside loops/conditionals"},
      {"label_after_surplus_end",
       {"End", "Label|below", "If|TITLE|0|x|FALSE"},
       1,
       "LABEL statements cannot be nested inside loops/conditionals"},
      {"insufficient_end",
       {"Set Variable|T|1", "If|T|0|1|FALSE", "Wizard Loop", "End"},
       kBlockBalanceFailure,
       "Insufficient END statements"},
      {"too_many_end",
       {"Set Variable|T|1", "If|T|0|1|FALSE", "Else If|T|0|2|FALSE", "End", "End"},
       kBlockBalanceFailure,
       "Too many END statements"},
      {"label_redefined", {"Label|Start", "Comment|x", "~Label|START"}, 2, "LABEL re-defined: START"},
      {"web_media_name",
       {"Web Media Block|media\\bad*name|http://127.0.0.1/x"},
       0,
       "Web Media Block name must be a legal file name"},
      {"web_media_url", {"Web Media Block|bad*name|"}, 0, "Web Media Block must have at least one download URL"},
      {"variable_required", {"Is MSI Setup Installed|{code}|"}, 0, "Variable required"},
      {"delete_mode", {"Delete Files|C:\\x|*.*|FALSE|FALSE"}, 0, "At least one delete mode must be selected"},
      {"install_target",
       {"Install Files|C:\\src|*.*|"},
       0,
       "A target folder must be specified for files that are being installed.\rThe value $TARGETDIR$ represents "
       "the destination folder chosen by the user."},
      {"variable_not_defined", {"If|LATER|0|x|FALSE", "End", "Set Variable|LATER|1"}, 0, "Variable not defined: LATER"},
      {"comparison_not_defined", {"If|TITLE|0|$NOWHERE$|FALSE", "End"}, 0, "Variable not defined: $NOWHERE$"},
      {"expression",
       {"Evaluate Expression|$A$ == \"x\"|R"},
       0,
       "Syntax error in expression. Please review the help topic \"Evaluate Expression\" for the correct syntax."},
      {"label_undefined", {"GoTo Label|Nowhere"}, 0, "LABEL undefined: Nowhere"},
      {"dialog_name", {"Display Dialog||R"}, 0, "Dialog name not specified"},
      {"wizard_statement",
       {"Wizard Loop", "Display Dialog|D1|R||", "Set Variable|X|1", "End"},
       2,
       "Statements other than DISPLAY DIALOG not allowed inside WIZARD LOOP"},
  };
  return fixtures;
}

// Linear search comparing names exactly, case included; nullptr when no case has that name, so a
// misspelled name yields nullptr.
inline const CheckFixture* FindCheckFixture(const std::string& name) {
  for (const CheckFixture& f : CheckFixtures())
    if (name == f.name) return &f;
  return nullptr;
}

}  // namespace pkw::test
