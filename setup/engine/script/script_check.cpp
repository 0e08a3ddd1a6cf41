/*
 * Checks a script in passes that run in a fixed order: predeclared variables, block balance,
 * labels, persistent variables, the statements one by one, and then wizard loops. Each pass
 * returns -1 to go on, or the index where it failed; the first failure stops the check, and its
 * text is left in message. The statement pass declares result variables into the state as it moves
 * forward, so a statement that reads a variable passes only if that variable was predeclared,
 * persistent, or declared by an earlier statement.
 */
#include "script/script_check.h"

#include "core/path_text.h"

#include <string>
#include <string_view>

#include "script/conditions.h"
#include "core/engine_state.h"
#include "portable/string_list.h"
#include "core/script_model.h"
#include "script/script_run.h"
#include "core/variables.h"

namespace pkw {

namespace {

constexpr std::string_view kCompilation = "Compilation";
// In the first parameter of "Set Variable", this marker separates the variable name from its
// persistence flag.
constexpr std::string_view kPersistenceMarker = "$QARN$QARN$";

// The predeclared names and the declaring statements live in script_check_rules.def, which the
// setup builder reads too.
constexpr std::string_view kPredeclared[] = {
#define PKW_PREDECLARED(name) name,
#define PKW_DECLARES(command, first, second)
#include "script/script_check_rules.def"
#undef PKW_DECLARES
#undef PKW_PREDECLARED
};

// Statements whose only check is that they declare their result variable: parameter numbers.
struct Declaration {
  std::string_view command;
  int first;
  // first and second are parameter numbers of the statement.
  int second;  // 0: none
};
constexpr Declaration kDeclarations[] = {
#define PKW_PREDECLARED(name)
#define PKW_DECLARES(command, first, second) {command, first, second},
#include "script/script_check_rules.def"
#undef PKW_DECLARES
#undef PKW_PREDECLARED
};

void Declare(EngineState& state, std::string_view name) {
  // Empty names are skipped; names are declared upper-cased, with an empty value in the
  // compilation context.
  if (!name.empty()) DefineVariable(state, winlib::AnsiUpperCase(name), "", kCompilation);
}

class TScriptCheck {
 public:
  TScriptCheck(EngineState& state, std::string& message) : state_(state), s_(state.script), message_(message) {}

  int Run() {
    // The store is cleared first, so a repeated check starts only from the predeclared names.
    ClearVariables(state_);
    for (std::string_view name : kPredeclared)
      DefineVariable(state_, name, "", name == "PROGRESSMODE" ? kContextInitialization : kCompilation);
    // This is the text for a passing check; Fail replaces it.
    message_ = "Script compiled successfully";
    int r = BlockBalance();
    if (r < 0) r = Labels();
    // This pass cannot fail. It runs before the statement pass so that a persistent variable
    // counts as declared even for statements placed before its "Set Variable".
    if (r < 0) PersistentVariables();
    if (r < 0) r = Statements();
    if (r < 0) r = WizardLoops();
    return r;
  }

 private:
  int Fail(int k, std::string text) {
    message_ = std::move(text);
    return k;
  }

  // depth serves only to reject a Label inside a block. A nested Label is reported at once, and a
  // count mismatch only after the whole scan. For example, If, End, End gives "Too many END
  // statements".
  int BlockBalance() {
    int opens = 0, ends = 0, depth = 0;
    for (int k = 0; k < s_.Count(); ++k) {
      if (s_.Disabled(k)) continue;
      const std::string& c = s_.Command(k);
      if (c == "If" || c == "Wizard Loop") {
        ++opens;
        ++depth;
      } else if (c == "End") {
        ++ends;
        --depth;
      } else if (c == "Label" && depth != 0) {
        return Fail(k, "LABEL statements cannot be nested inside loops/conditionals");
      }
    }
    if (opens > ends) return Fail(kBlockBalanceFailure, "Insufficient END statements");
    if (opens < ends) return Fail(kBlockBalanceFailure, "Too many END statements");
    return -1;
  }

  int Labels() {
    // Disabled statements are included here, and duplicates are found ignoring letter case.
    for (int k = 0; k < s_.Count(); ++k) {
      if (s_.Command(k) != "Label") continue;
      std::string name = s_.Param(k, 1);
      std::string upper = winlib::AnsiUpperCase(name);
      if (labels_.IndexOf(upper) >= 0) return Fail(k, "LABEL re-defined: " + name);
      labels_.Add(upper);
    }
    return -1;
  }

  void PersistentVariables() {
    for (int k = 0; k < s_.Count(); ++k) {
      if (s_.Command(k) != "Set Variable") continue;
      std::string p = s_.Param(k, 1);
      size_t marker = p.find(kPersistenceMarker);
      // Only the exact text "TRUE" after the marker makes a variable persistent.
      if (marker == std::string::npos || p.substr(marker + kPersistenceMarker.size()) != "TRUE") continue;
      std::string name = p.substr(0, marker);
      if (!IsVariableDefined(state_, name)) Declare(state_, name);
    }
  }

  int Statements() {
    for (int k = 0; k < s_.Count(); ++k) {
      if (s_.Disabled(k)) continue;
      int r = Statement(k, s_.Command(k));
      if (r >= 0) return r;
    }
    return -1;
  }

  static bool HasIllegalNameChar(std::string_view name) { return !IsLegalFileName(name); }

  int Statement(int k, const std::string& c) {
    const auto p = [&](int n) { return s_.Param(k, n); };
    const auto undefined = [&](const std::string& name) { return Fail(k, "Variable not defined: " + name); };

    // Statements listed in the rules table only declare their result parameters and undergo no
    // other test.
    for (const Declaration& d : kDeclarations) {
      if (c != d.command) continue;
      Declare(state_, p(d.first));
      if (d.second) Declare(state_, p(d.second));
      return -1;
    }

    if (c == "Web Media Block") {
      std::string name = p(1);
      // A named block needs a download URL in parameter 2. An unnamed block skips this test and
      // goes straight to the file-name test.
      if (!name.empty() && p(2).empty()) return Fail(k, "Web Media Block must have at least one download URL");
      if (HasIllegalNameChar(name)) return Fail(k, "Web Media Block name must be a legal file name");
    } else if (c == "Is MSI Setup Installed") {
      if (p(2).empty()) return Fail(k, "Variable required");
      Declare(state_, p(2));
    } else if (c == "Delete Files") {
      // Parameters 3 and 4 are read as text booleans; the statement fails when both are false.
      if (!TextToBool(p(3)) && !TextToBool(p(4))) return Fail(k, "At least one delete mode must be selected");
    } else if (c == "Install Files") {
      if (p(3).empty())
        return Fail(k, "A target folder must be specified for files that are being installed.\rThe value $TARGETDIR$ "
                       "represents the destination folder chosen by the user.");
    } else if (c == "Convert Path" || c == "Convert Case" || c == "Extract Path" || c == "Replace String") {
      if (!IsVariableDefined(state_, p(1))) return undefined(p(1));
    } else if (c == "Evaluate Expression") {
      // The result is declared before the expression is tested.
      Declare(state_, p(2));
      if (!IsExpressionValid(p(1)))
        return Fail(k, "Syntax error in expression. Please review the help topic \"Evaluate Expression\" for the "
                       "correct syntax.");
    } else if (c == "Set Variable") {
      std::string name = p(1);
      size_t marker = name.find(kPersistenceMarker);
      // The marker and the flag after it are cut off before the name is declared.
      if (marker != std::string::npos) name.resize(marker);
      Declare(state_, name);
    } else if (c == "GoTo Label") {
      // Every label was collected earlier, so a jump to a label further down the script passes.
      if (labels_.IndexOf(winlib::AnsiUpperCase(p(1))) < 0) return Fail(k, "LABEL undefined: " + p(1));
    } else if (c == "Find All Files" || c == "Check Disk Space") {
      // Find All Files keeps its variable in parameter 4; Check Disk Space keeps it in parameter
      // 1.
      int n = c == "Find All Files" ? 4 : 1;
      if (p(n).empty()) return Fail(k, "Variable required");
      Declare(state_, p(n));
    } else if (c == "If" || c == "Else If") {
      std::string variable = p(1), value = p(3);
      if (variable.empty()) return Fail(k, "Variable required");
      bool variableOk = CheckVariableReference(state_, variable, false);
      // The value is tested in reference-only mode, so plain text passes. Its failure is reported
      // before the variable's failure.
      if (!CheckVariableReference(state_, value, true)) return undefined(value);
      if (!variableOk) return undefined(variable);
    } else if (c == "Display Dialog") {
      if (p(1).empty()) return Fail(k, "Dialog name not specified");
      Declare(state_, p(2));
      std::string variable = p(4);
      // Parameter 4 is optional; when it is given, it must refer to a defined variable.
      if (!variable.empty() && !CheckVariableReference(state_, variable, false)) return undefined(variable);
    }
    return -1;
  }

  int WizardLoops() {
    bool inside = false;
    for (int k = 0; k < s_.Count(); ++k) {
      if (s_.Disabled(k)) continue;
      const std::string& c = s_.Command(k);
      if (c == "Wizard Loop") {
        inside = true;
      } else if (c == "End" && inside) {
        inside = false;
      } else if (inside && c != "Display Dialog" && c != "Comment" && c != "Ignore") {
        return Fail(k, "Statements other than DISPLAY DIALOG not allowed inside WIZARD LOOP");
      }
    }
    return -1;
  }

  EngineState& state_;
  const ScriptModel& s_;
  // The upper-cased label names seen so far.
  winlib::TStringList labels_;
  // Fail writes the failure text straight into the caller's string.
  std::string& message_;
};

}  // namespace

int CompileStatements(EngineState& state, std::string& message) { return TScriptCheck(state, message).Run(); }

int CompileScript(EngineState& state, std::string& message) { return CompileStatements(state, message); }

}  // namespace pkw
