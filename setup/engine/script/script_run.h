#pragma once
// The interpreter: RunScript / ExecuteScript prepare a run and walk the statements of the
// script model, dispatching each to its handler (statements_registry.h) and catching every
// error a statement raises.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine_state.h"
#include "seams/host.h"
#include "portable/string_list.h"

namespace pkw {

// Called before each statement with its 1-based number; false ends the run.
using StatementCallback = std::function<bool(int)>;

enum class PendingSkip { None, ToElse, ToEnd };

// What "Web Media Block" sets for the next fetch of a web media block, and what the retry
// questions changed; kept for the rest of the run.
struct WebMediaSettings {
  std::vector<std::string> urls;
  std::string archivePath;
  std::string password;
  ProxySettings proxy;
  bool resume = true;
};

// State of one run, kept by ExecuteScript and handed to every statement handler: the host, and
// the engine state the run reads its script from and keeps its state in.
struct TScriptRun {
  TScriptRun(IHost& h, EngineState& st) : host(h), state(st), script(st.script) {}

  IHost& host;
  EngineState& state;
  const ScriptModel& script;
  // The package the run installs (support folder, setup name, ".msi").
  std::string packagePath;

  // 1-based number of the statement being run; its index is i - 1.
  int i = 0;
  std::string command;

  // Control flow.
  PendingSkip pendingSkip = PendingSkip::None;
  bool evaluateElseIf = false;  // the next "Else If" was reached by a skip
  bool wizardMode = false;
  int wizardDirection = 1;  // 1 forward, -1 back, 0 cancel

  // Key of the last modal dialog shown, detached by the next "Display Dialog".
  std::string lastDialogKey;
  // Icon of the last balloon, kept by a balloon that names no icon of its own.
  BalloonIcon lastBalloonIcon = BalloonIcon::None;
  std::string lastProgressText;
  int32_t lastProgressNumber = 0;

  winlib::THashedStringList webMediaNames;
  WebMediaSettings webMedia;
  // The text file "Read from Text File" reads: its path ('' when none is open), its lines
  // and the next line to give.
  std::string openTextFile;
  winlib::TStringList openTextLines;
  int openTextNext = 0;

  // Set by a statement that ends the script (through the exit step).
  bool endRequested = false;

  int Index() const { return i - 1; }
  const Statement& Current() const { return script.statements[static_cast<size_t>(i - 1)]; }
  const std::string& Param(int n) const { return Current().Param(n); }
  const std::string& Id() const { return Current().id; }
};

// What the installation model does around the statement loop. The install layer provides it
// (install/setup_run.h), so the interpreter names none of its files.
class IRunSteps {
 public:
  virtual ~IRunSteps() = default;
  // After the script check, before the labels are built: the component model emptied and the
  // installed instance found.
  virtual void Start(IHost& host, EngineState& state, std::string_view packagePath) = 0;
  // After the initialization variables, before the language choice; gives the installed
  // state's language file ('' for none).
  virtual std::string Prepare(TScriptRun& run) = 0;
  // Before every statement: the engine cache variables.
  virtual void RefreshCache(TScriptRun& run) = 0;
};

// The interpreter's run: the script check, the steps' start, the preparation, the statement
// loop and the exit step.
void RunStatements(IHost& host, EngineState& state, IRunSteps& steps, const StatementCallback& callback,
                   std::string_view packagePath);

// The clean-up part of the exit step.
void ExitScript(TScriptRun& run);

// The text of the statement-error box: "Runtime error in setup script:", CR CR, "Line ", the
// statement number, ": " and the message.
std::string StatementErrorText(const MessageState& messages, int statementNumber, std::string_view message);

// Exit code of a run that a statement's error stopped (unless the script had set one).
inline constexpr int kStatementErrorExitCode = 11;
// Exit code of a script that fails the script check.
inline constexpr int kScriptCheckExitCode = 314;
// Statements between two bulk message handlings.
inline constexpr int kMessagePumpInterval = 314;

}  // namespace pkw
