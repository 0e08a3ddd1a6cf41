/*
 * Runs an install script from start to end: RunStatements logs the setup variables, checks the
 * script, defines the pre-initialization variables, starts the install steps and builds the label
 * table, then drives a TStatementLoop through Prepare and Run. Both share one TScriptRun, whose
 * statement number i, command and endRequested flag every statement handler reads and writes.
 * Prepare must run before Run, since it resets i and defines the variables the loop refreshes. Any
 * std::exception from either ends the run through ReportStatementError. Every path that reaches
 * the loop also reaches ExitScript.
 */
#include "script/script_run.h"

#include <exception>
#include <string>

#include "script/control_flow.h"
#include "core/engine_state.h"
#include "core/int_text.h"
#include "script/conditions.h"
#include "messages/language_select.h"
#include "messages/messages.h"
#include "core/path_text.h"
#include "script/script_check.h"
#include "core/script_model.h"
#include "script/statements_registry.h"
#include "core/variables.h"

namespace pkw {

namespace {
// SetupMessages entry of the statement-error box's first line.
}  // namespace

// When not silent, one host message is handled. When silent, the call waits on the worker only if
// one is given, so silent with worker 0 does nothing.
void WaitOrPump(IHost& host, bool silent, WorkerHandle worker) {
  if (!silent)
    host.HandleMessage();
  else if (worker != 0)
    host.WaitForWorker(worker);
}

std::string StatementErrorText(const MessageState& messages, int statementNumber, std::string_view message) {
  std::string text = messages.Text(kMessageScriptRuntimeError);
  text += "\r\rLine ";
  text += std::to_string(statementNumber);
  text += ": ";
  text.append(message);
  return text;
}

void ExitScript(TScriptRun& run) {
  run.openTextFile.clear();
  run.host.Dialogs().FreeDialogs();
  run.webMediaNames.Clear();
  run.state.recorded.ParLines.Clear();
  // Only the tray step is guarded. Its failure is logged with an indent and ExitScript still
  // returns normally.
  try {
    run.host.Tray().HideTrayIcon();
  } catch (const std::exception& e) {
    // The run ends all the same; an icon the shell keeps is only cosmetic.
    run.host.Log("    " + std::string(e.what()));
  }
}

namespace {

// The context of the initialization variables; DATE and TIME are defined again under it before
// each statement.
constexpr std::string_view kInit = kContextInitialization;

class TStatementLoop {
 public:
  TStatementLoop(TScriptRun& run, IRunSteps& steps, const StatementCallback& callback, std::string_view packagePath)
      : run_(run), host_(run.host), steps_(steps), callback_(callback), packagePath_(packagePath) {}

  // Preparation steps from the first statement error on; false when the run ends before the
  // first statement.
  bool Prepare() {
    // i is the 1-based statement number, so 0 means no statement has run yet.
    run_.i = 0;
    DefineInitializationVariables();
    LanguageSelectionInput language;
    // Called after the initialization variables, as IRunSteps::Prepare requires; its result is the
    // installed language file.
    language.installedLanguageFile = steps_.Prepare(run_);
    language.patchFile = ChangeFileExt(host_.ProgramPath(), ".msp");
    // A cancelled choice returns false, and RunStatements then runs ExitScript without the
    // exit-step log lines.
    if (SelectLanguageBeforeRun(run_.state, language, host_.LanguageSystem(), host_.Files()) ==
        LanguageSelection::Cancelled)
      return false;
    // Runs before the injection, so a dropped name is never defined or set from the command line.
    KeepRunOwnValues();
    // The list holds name, value pairs; a trailing name with no value is skipped. With 5 entries,
    // pairs 0-1 and 2-3 are read and entry 4 is not.
    for (int p = 0; p + 1 < run_.state.run.CommandLineOverrides.Count(); p += 2) {
      // Names are upper-cased first: an existing variable is set, a new one defined, both under
      // the override context.
      std::string name = winlib::AnsiUpperCase(run_.state.run.CommandLineOverrides[p]);
      if (IsVariableDefined(run_.state, name))
        SetVariable(run_.state, name, run_.state.run.CommandLineOverrides[p + 1], kContextInjectOverride);
      else
        DefineVariable(run_.state, name, run_.state.run.CommandLineOverrides[p + 1], kContextInjectOverride);
    }
    return true;
  }

  // The statement loop; false when it ended through the callback (no exit-step log lines).
  bool Run() {
    const ScriptModel& s = run_.script;
    while (s.Count() > run_.i) {
      // With i at 0, 314, 628 and so on, the host's pending messages are handled in bulk.
      if (run_.i % kMessagePumpInterval == 0) host_.ProcessMessages();
      // The refreshes run before the fetch, so they see what the previous statement changed
      // (LOGGED, SILENT, language, cache).
      RefreshSettings();
      CheckLanguageChange(run_.state, host_.LanguageSystem(), host_.Files());
      steps_.RefreshCache(run_);
      RunPendingSkip(run_);
      // The loop also stops when no statement can be fetched or i has passed the last one.
      if (!FetchNextStatement(run_) || run_.i > s.Count()) break;
      // A disabled statement gets no ABORT update, no callback and no dispatch.
      if (s.Disabled(run_.Index())) continue;
      // ABORT reflects the dialogs' cancel request before each statement, so a statement can test
      // it.
      SetVariable(run_.state, "ABORT", BoolToText(host_.Dialogs().CancelRequested()), "Cancel State");
      PublishModelessProgress();
      // A callback that returns false makes Run return false, and the exit step then runs without
      // its log tags.
      if (callback_ && !callback_(run_.i)) return false;
      run_.command = s.Command(run_.Index());
      DispatchStatement(run_);
      // A statement that asks to end stops the loop with true, so the full logged exit step
      // follows.
      if (run_.endRequested) break;
    }
    return true;
  }

 private:
  // Command-line values the run cannot take: its own folders and files, and SILENT against the
  // silent switch. They are dropped before the injection, so that the override lock does not
  // hold them either; each leaves a line in the log.
  void KeepRunOwnValues() {
    winlib::TStringList kept;
    const winlib::TStringList& given = run_.state.run.CommandLineOverrides;
    // Pairs are walked as in Prepare: the name and its value are dropped together, or kept
    // together.
    for (int p = 0; p + 1 < given.Count(); p += 2) {
      if (IsRunOwnValue(given[p])) {
        host_.Log("    Command-line value ignored: " + winlib::AnsiUpperCase(given[p]));
        continue;
      }
      kept.Add(given[p]);
      kept.Add(given[p + 1]);
    }
    // The list is replaced as a whole, so later steps see only the kept pairs.
    run_.state.run.CommandLineOverrides = kept;
  }

  // Names are matched without regard to letter case.
  bool IsRunOwnValue(std::string_view name) const {
    // Where this run's files lie: a command line that moved them would make the run read and
    // delete in folders that are not its own.
    static constexpr std::string_view kRunFolders[] = {
        "SUPPORTDIR", "TEMPDIR", "ROOTDIR", "EXEDIR", "EXEFILE", "MSIFILE", "DATADIR", "ENGINECACHE", "UNINSTALLLINK"};
    for (std::string_view folder : kRunFolders)
      if (winlib::AnsiSameText(name, folder)) return true;
    // SILENT is refused only while the silent switch is on; otherwise the command line may set it.
    return run_.state.run.SilentSwitch && winlib::AnsiSameText(name, "SILENT");
  }

  void DefineInitializationVariables() {
    const std::string program = host_.ProgramPath();
    const auto define = [this](std::string_view name, std::string_view value) {
      DefineVariable(run_.state, name, value, kInit);
    };
    define("QARN_COMPRESS_INSTALLER_CACHE", "TRUE");
    define("QARN_DISABLE_ROLLBACK", "FALSE");
    define("QARN_DISABLE_VISTA_RESTART_MANAGER", "FALSE");
    define("QARNLOGO", "");
    define("SELECTED", "0");
    define("WINDOWHANDLE", "0");
    define("EXEFILE", program);
    define("EXEDIR", IncludeBackslash(ExtractFolderPart(program)));
    define("PROGRESSTEXT", "");
    define("PROGRESSMODE", "");
    define("ABORT", "FALSE");
    define("PROGRESS", "0");
    define("LASTERROR", "");
    define("LICENSE", "FALSE");
    define("USERNAME", host_.SystemInfo().RegisteredOwner());
    define("USERCOMPANY", host_.SystemInfo().RegisteredOrganization());
    define("COPYWEBLOCK", "");
    define("REBOOTCOMPUTER", "FALSE");
    define("RUNAPP", "TRUE");
    define("WIZARD", "NEXT");
    define("VERSION", run_.script.ProductVersion);
    define("SILENT", BoolToText(run_.state.run.SilentMode));
    define("LOGGED", run_.state.paths.LogFileName);
    define("CMDLINE", run_.state.run.CommandLineTail);
    define("REBOOTNOW", "OK");
    // With no self-extracting package path, SFXPATH stays empty instead of being built from an
    // empty folder.
    define("SFXPATH", run_.state.paths.SfxPackagePath.empty()
                          ? std::string()
                          : IncludeBackslash(ExtractFolderPart(run_.state.paths.SfxPackagePath)));
    define("SFXFILE", ExtractFileNamePart(run_.state.paths.SfxPackagePath));
    define("GPOPATH", run_.state.paths.GpoPackagePath.empty()
                          ? std::string()
                          : IncludeBackslash(ExtractFolderPart(run_.state.paths.GpoPackagePath)));
    define("COMPLETE", "TRUE");
    define("NEWLINE", "\r\n");
    define("MINIMUM", "FALSE");
    define("PERSONALIZED", "FALSE");
    define("MODIFY", "TRUE");
    define("REPAIR", "FALSE");
    define("REMOVE", "FALSE");
    define("ROOTDIR", run_.state.paths.SetupProgramDir);
    define("TITLE", run_.state.product.ProductTitle);
    define("COMPANY", run_.script.ArpPublisher);
    define("ADVERTISE", "FALSE");
    // The clock is read before DATE and TIME are defined, so neither is defined from an empty
    // text.
    RefreshClock();
    define("DATE", date_);
    define("TIME", time_);
    define("TEMPDIR", host_.TempDir());
    define("SUPPORTDIR", run_.state.paths.SupportDir);
    define("MSIFILE", packagePath_);
  }

  // The date and time texts are formatted again only when the second changes.
  void RefreshClock() {
    int64_t second = host_.ClockSecond();
    // clockValid_ forces the first read. Two statements within one second reuse the same date and
    // time texts.
    if (!clockValid_ || second != clockSecond_) {
      clockValid_ = true;
      clockSecond_ = second;
      date_ = host_.DateText();
      time_ = host_.TimeText();
    }
  }

  void RefreshSettings() {
    run_.state.paths.LogFileName = GetVariable(run_.state, "LOGGED");
    // The silent switch always wins: a script can turn SILENT on, but while the switch is set it
    // cannot turn silent mode off.
    run_.state.run.SilentMode = run_.state.run.SilentSwitch || TextToBool(GetVariable(run_.state, "SILENT"));
    RefreshCaptionState(run_.state);
    RefreshClock();
    DefineVariable(run_.state, "DATE", date_, kInit);
    DefineVariable(run_.state, "TIME", time_, kInit);
  }

  void PublishModelessProgress() {
    // Progress is published only while a modeless window is active, that is, while its handle is
    // nonzero.
    if (host_.Dialogs().ActiveWindowHandle() == 0) return;
    std::string text = GetVariable(run_.state, "PROGRESSTEXT");
    int32_t number = ScriptInt(GetVariable(run_.state, "PROGRESS"));
    // An unchanged text and number send nothing, so a loop of statements does not repeat the same
    // update.
    if (text == run_.lastProgressText && number == run_.lastProgressNumber) return;
    run_.lastProgressText = text;
    run_.lastProgressNumber = number;
    host_.Dialogs().SetProgressVariables(text, number, 100, 0);
    WaitOrPump(host_, run_.state.run.SilentMode);
  }

  TScriptRun& run_;
  IHost& host_;
  IRunSteps& steps_;
  // Held by reference, so the caller's callback must outlive the loop.
  const StatementCallback& callback_;
  std::string packagePath_;
  // False until the first RefreshClock, so the first call always formats the texts.
  bool clockValid_ = false;
  int64_t clockSecond_ = 0;
  std::string date_, time_;
};

// The log says why the run stopped, box or no box.
void ReportStatementError(TScriptRun& run, std::string_view message) {
  std::string text = StatementErrorText(run.state.messages, run.i, message);
  std::string line = text;
  // CRs become spaces so the log keeps the error on one line.
  for (char& c : line)
    if (c == '\r') c = ' ';
  run.host.Log("    " + line);
  // A box appears only when not silent; the log line above is written either way.
  if (!run.state.run.SilentMode)
    run.host.MessageBox(0, text, run.state.messages.WindowCaption(), kMbOk | kMbIconError);
}

}  // namespace

void RunStatements(IHost& host, EngineState& state, IRunSteps& steps, const StatementCallback& callback,
                   std::string_view packagePath) {
  TScriptRun run(host, state);
  run.packagePath = std::string(packagePath);

  host.Log("    <Variables>");
  host.Tray().SetMinimizedToTray(false);
  state.paths.SetupProgramDir = std::string(ExtractFolderPart(host.ProgramPath()));
  // The overlay product code starts as the package's own product code.
  state.product.OverlayProductCode = state.product.ProductCode;
  host.Log("    </Variables>");

  host.Log("    <CompileScript>");
  std::string message;
  // Any result other than -1 fails the check; the process then ends with kScriptCheckExitCode and
  // nothing after this runs.
  if (CompileScript(state, message) != -1) {
    // The process ends here: the log is the one place an unattended run can say why.
    host.Log("    " + (message.empty() ? std::string("The install script failed its check") : message));
    host.EndProcess(kScriptCheckExitCode);
    return;
  }
  host.Log("    </CompileScript>");

  ClearVariables(state);
  // The QARN_th progress variables are put straight into the variable store with no context. The
  // three below go through DefineVariable with one.
  state.variables.Define("QARN_thProgress", "0");
  state.variables.Define("QARN_thMax", "100");
  state.variables.Define("QARN_thMin", "0");
  state.variables.Define("QARN_thProgressText", "");
  state.variables.Define("QARN_thFinished", "FALSE");
  state.variables.Define("QARN_thCancelled", "FALSE");
  DefineVariable(state, "TARGETDIR", "", "Pre-Initialization");
  DefineVariable(state, "STARTMENU", state.product.ProductTitle, "Pre-Initialization");
  DefineVariable(state, "ALLUSERS", BoolToText(host.SystemInfo().MayInstallForAllUsers()), "Pre-Initialization");

  host.Log("    <BootStrap>");
  steps.Start(host, state, packagePath);
  host.Log("    </BootStrap>");
  // With the handle reset to 0, PublishModelessProgress stays quiet until a dialog sets a window.
  host.Dialogs().SetActiveWindowHandle(0);
  // Labels are built after Start, as IRunSteps::Start requires.
  state.run.ScriptLabels = BuildLabelTable(state.script);

  // The run skips the loop and ExitScript when the package is missing and no ".msp" of the same
  // name exists. Example: a missing "setup.msi" beside a present "setup.msp" still runs.
  if ((packagePath.empty() || !host.Files().FileExists(packagePath)) &&
      !host.Files().FileExists(ChangeFileExt(packagePath, ".msp")))
    return;

  host.Log("    <qarn>");
  TStatementLoop loop(run, steps, callback, packagePath);
  try {
    if (!loop.Prepare() || !loop.Run()) {
      ExitScript(run);
      return;
    }
  } catch (const std::exception& e) {
    // The message is reported against run.i, the statement that raised it. Exceptions not derived
    // from std::exception are not caught here.
    ReportStatementError(run, e.what());
    // A script that stopped half-way did not do its job: a deployment tool must not read the
    // run as a success. An exit code the script chose itself stays.
    if (state.run.ProcessExitCode == 0) state.run.ProcessExitCode = kStatementErrorExitCode;
    ExitScript(run);
    return;
  }
  host.Log("    </qarn>");
  host.Log("    <ExitScript>");
  ExitScript(run);
  host.Log("    </ExitScript>");
}

}  // namespace pkw
