/*
 * Shows the setup's dialogs, message boxes, balloons and tray icon through IHost. Display Dialog
 * keys each dialog by its statement index, detaches the one a previous modal display kept, fills
 * the new one from the variables and, in wizard mode, turns the closing code into the run's wizard
 * direction. SetActiveWindow keeps the host's active window handle and the WINDOWHANDLE variable
 * in step, and the message box and the tray's hide and restore calls use that handle. The message
 * box tables come from one .def file included three times with a different row macro switched on
 * each time.
 */
#include "statements/dialog_statements.h"

#include <array>
#include <iterator>
#include <string>

#include "core/engine_state.h"
#include "core/int_text.h"
#include "messages/language_select.h"
#include "portable/string_list.h"
#include "core/script_model.h"
#include "script/statement_param_names.h"
#include "script/script_run.h"
#include "script/statement_params.h"
#include "script/statements_registry.h"
#include "core/variables.h"

namespace pkw {

// Any other code, such as a negative one, gives the empty text; for kDialogControl the control
// name is the one ShowDialogWindow filled in.
std::string DialogResultText(int code, std::string_view control) {
  switch (code) {
    case 0:
      return "NOTMODAL";
    case kDialogCancel:
      return "CANCEL";
    case kDialogNext:
      return "NEXT";
    case kDialogBack:
      return "BACK";
    case kDialogControl:
      return winlib::AnsiUpperCase(control);
    default:
      return std::string();
  }
}

// The icons, buttons and answers of "MessageBox", from message_box_codes.def (the builder's guide
// lists the same rows).
#define PKW_BOX_ICON(code, style, icon)
// Each table switches on exactly one of the three row macros and leaves the other two empty, so
// each inclusion of the .def yields one column.
#define PKW_BOX_BUTTONS(code, style, buttons)
#define PKW_BOX_ANSWER(id, text)
// Indexed directly by the answer id, so the row order of the answers in the .def is the id order.
constexpr std::string_view kBoxAnswers[] = {
#undef PKW_BOX_ANSWER
#define PKW_BOX_ANSWER(id, text) text,
#include "statements/message_box_codes.def"
};
constexpr unsigned kBoxIcons[] = {
#undef PKW_BOX_ANSWER
#undef PKW_BOX_ICON
#define PKW_BOX_ANSWER(id, text)
#define PKW_BOX_ICON(code, style, icon) style,
#include "statements/message_box_codes.def"
};
constexpr unsigned kBoxButtons[] = {
#undef PKW_BOX_ICON
#undef PKW_BOX_BUTTONS
#define PKW_BOX_ICON(code, style, icon)
#define PKW_BOX_BUTTONS(code, style, buttons) style,
#include "statements/message_box_codes.def"
};
#undef PKW_BOX_ICON
#undef PKW_BOX_BUTTONS
#undef PKW_BOX_ANSWER

std::string MessageBoxResultText(int id) {
  return id >= 0 && id < static_cast<int>(std::size(kBoxAnswers)) ? std::string(kBoxAnswers[static_cast<size_t>(id)])
                                                                  : std::string();
}

unsigned MessageBoxStyle(int icon, int buttons) {
  // The icon and button styles are added; e.g. icon 7 and buttons 9, both out of range, give 0 +
  // kMbOk, a plain OK box without an icon.
  unsigned style = icon >= 0 && icon < static_cast<int>(std::size(kBoxIcons)) ? kBoxIcons[static_cast<size_t>(icon)] : 0;
  style += buttons >= 0 && buttons < static_cast<int>(std::size(kBoxButtons)) ? kBoxButtons[static_cast<size_t>(buttons)]
                                                                              : kMbOk;
  return style;
}

int BalloonTimeoutSeconds(std::string_view text) {
  int seconds = StrToIntDef(text, 10);
  // E.g. "45" gives 30, "3" gives 10, "abc" gives the default 10.
  return seconds < 10 ? 10 : seconds > 30 ? 30 : seconds;
}

namespace {

// The host's handle and WINDOWHANDLE change together; 0 means no active window.
void SetActiveWindow(TScriptRun& run, std::uintptr_t window) {
  run.host.Dialogs().SetActiveWindowHandle(window);
  DefineVariable(run.state, "WINDOWHANDLE", std::to_string(window), run.command);
}

// The caption (or title) and the text of "MessageBox" and "MessageBalloon", expanded and, while
// a language is active, translated under the statement's id.
static_assert(kMessageBoxCaption == kMessageBalloonTitle && kMessageBoxText == kMessageBalloonText);
std::pair<std::string, std::string> TranslatedTexts(const TScriptRun& run) {
  std::string caption = ExpandVariables(run.state, run.Param(kMessageBoxCaption));
  std::string text = ExpandVariables(run.state, run.Param(kMessageBoxText));
  if (!ActiveLanguage(run.state).empty()) {
    // Translation works on the already expanded text and expands the result again, so a translated
    // text may itself hold variables.
    caption = ExpandVariables(run.state, LocalizeParam(run.state, caption, run.Id(), 1));
    text = ExpandVariables(run.state, LocalizeParam(run.state, text, run.Id(), 2));
  }
  return {caption, text};
}

// Line breaks of a text as blanks, for one log line.
std::string OneLine(std::string_view text) {
  std::string line;
  for (size_t p = 0; p < text.size(); ++p) {
    // A CR LF pair becomes one blank and a lone CR or LF one blank each: "a", CR LF, "b", LF, "c"
    // gives "a b c".
    if (text[p] == '\r' && p + 1 < text.size() && text[p + 1] == '\n') ++p;
    line += text[p] == '\r' || text[p] == '\n' ? ' ' : text[p];
  }
  return line;
}

void DisplayDialogStatement(TScriptRun& run) {
  const std::string condition = run.Param(kDisplayDialogConditionVariable);
  // The dialog is skipped when the condition variable's truth equals the skip value; the name is
  // the condition with its marks stripped, or the condition itself when stripping leaves nothing.
  if (!condition.empty()) {
    std::string name = StripVariableMarks(condition);
    if (name.empty()) name = condition;
    if (TextToBool(GetVariable(run.state, name)) == TextToBool(run.Param(kDisplayDialogSkipValue))) return;
  }
  // The statement's index is the dialog's key, so each Display Dialog statement keeps a dialog of
  // its own.
  const std::string key = std::to_string(run.Index());
  IHost& host = run.host;
  // The dialog kept by the last modal display is detached before another is filled.
  if (!run.lastDialogKey.empty()) {
    host.Dialogs().DetachDialog(run.lastDialogKey);
    run.lastDialogKey.clear();
  }
  {
    // Painting stays frozen only while the controls are filled; the scope ends before the window
    // is shown.
    const auto frozen = FrozenPaintingScope(host.Dialogs());
    host.Dialogs().FillDialogFromVariables(key);
  }

  const bool modal = run.wizardMode || TextToBool(run.Param(kDisplayDialogModal));
  std::string control;
  int code;
  if (modal) {
    // Silent mode shows nothing and answers as if Next had been pressed, so a wizard still moves
    // forward.
    code = run.state.run.SilentMode
               ? kDialogNext
               : static_cast<int>(host.Dialogs().ShowDialogWindow(key, run.Param(kDisplayDialogDialog), true, control));
    // Remembered so that the next Display Dialog detaches it.
    run.lastDialogKey = key;
    if (!run.wizardMode) SetActiveWindow(run, 0);
  } else {
    // The modeless window stays open and becomes the active window; in silent mode the handle is
    // 0.
    std::uintptr_t window = run.state.run.SilentMode
                                ? 0
                                : host.Dialogs().ShowDialogWindow(key, run.Param(kDisplayDialogDialog), false, control);
    SetActiveWindow(run, window);
    code = 0;
  }
  WriteResultVariable(run.state, run.Param(kDisplayDialogResultVariable), DialogResultText(code, control),
                      ActionContext(run));
  // The direction follows the code, so a control that happens to be named "Next" or "Back"
  // keeps the direction like any other control.
  if (run.wizardMode) {
    // A control code or 0 leaves the direction as it was.
    if (code == kDialogNext)
      run.wizardDirection = 1;
    else if (code == kDialogBack)
      run.wizardDirection = -1;
    else if (code == kDialogCancel)
      run.wizardDirection = 0;
  }
}

void HideDialogStatement(TScriptRun& run) {
  // Hides the dialog kept under the key "temp" and clears the active window.
  run.host.Dialogs().HideDialog("temp");
  SetActiveWindow(run, 0);
}

void MessageBoxStatement(TScriptRun& run) {
  auto [caption, text] = TranslatedTexts(run);
  const unsigned style = MessageBoxStyle(StrToInt(run.Param(kMessageBoxIcon)), StrToInt(run.Param(kMessageBoxButtons)));
  // Silent mode logs the box on one line and writes no result variable.
  if (run.state.run.SilentMode) {
    run.host.Log("    MessageBox: " + OneLine(caption) + ": " + OneLine(text));
    return;
  }
  const int answer = run.host.MessageBox(run.host.Dialogs().ActiveWindowHandle(), text, caption, style);
  WriteResultVariable(run.state, run.Param(kMessageBoxResultVariable), MessageBoxResultText(answer),
                      ActionContext(run));
}

void MessageBalloonStatement(TScriptRun& run) {
  auto [title, text] = TranslatedTexts(run);
  switch (StrToInt(run.Param(kMessageBalloonIcon))) {
    case 0:
      run.lastBalloonIcon = BalloonIcon::Information;
      break;
    case 1:
      run.lastBalloonIcon = BalloonIcon::Warning;
      break;
    case 2:
      run.lastBalloonIcon = BalloonIcon::Error;
      break;
    default:
      break;  // the previous balloon's icon
  }
  const int seconds = BalloonTimeoutSeconds(run.Param(kMessageBalloonTimeOut));
  if (run.state.run.SilentMode) return;
  run.host.Tray().ShowBalloon(title, text, run.lastBalloonIcon, seconds * 1000, GetVariable(run.state, "TITLE"));
}

void SystemTrayStatement(TScriptRun& run) {
  IHost& host = run.host;
  // Only the exact text TRUE turns an action on; the four actions run in this order, so Minimize
  // and Restore together leave the window restored.
  const auto on = [&run](int n) { return run.Param(n) == "TRUE"; };
  const auto restore = [&host] {
    host.Tray().RestoreWindow(host.Dialogs().ActiveWindowHandle());
    host.Tray().SetMinimizedToTray(false);
  };
  if (on(kSystemTrayMinimize)) {
    if (!run.state.run.SilentMode) host.Tray().ShowTrayIcon(GetVariable(run.state, "TITLE"));
    host.Tray().HideWindow(host.Dialogs().ActiveWindowHandle());
    host.Tray().SetMinimizedToTray(true);
  }
  if (on(kSystemTrayShowIcon) && !run.state.run.SilentMode) host.Tray().ShowTrayIcon(GetVariable(run.state, "TITLE"));
  if (on(kSystemTrayRestore)) restore();
  // Hiding the icon always restores the window, even when hiding throws.
  if (on(kSystemTrayHideIcon)) {
    try {
      host.Tray().HideTrayIcon();
    } catch (const std::exception& e) {
      // The window comes back all the same; an icon the shell keeps is only cosmetic.
      host.Log("    " + std::string(e.what()));
    }
    restore();
  }
}

}  // namespace

void RegisterDialogStatements() {
  RegisterStatement("Display Dialog", DisplayDialogStatement);
  RegisterStatement("Hide Dialog", HideDialogStatement);
  RegisterStatement("MessageBox", MessageBoxStatement);
  RegisterStatement("MessageBalloon", MessageBalloonStatement);
  RegisterStatement("System Tray", SystemTrayStatement);
}

}  // namespace pkw
