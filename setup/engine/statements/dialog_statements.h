#pragma once
// Statements that put the setup's user interface on the screen: "Display Dialog",
// "Hide Dialog", "MessageBox", "MessageBalloon" and "System Tray". Everything they show goes
// through IHost; in silent mode nothing appears (a message box's text goes to the setup log).
#include <string>
#include <string_view>

#include "seams/host.h"

namespace pkw {

// The text a dialog result is written as: "NEXT", "BACK", "CANCEL", the closing control's
// name upper-cased, or "NOTMODAL" for a modeless dialog (code 0).
std::string DialogResultText(int code, std::string_view control);

// The text a message box answer is written as ("OK" ... "NO"); '' when no box could be shown.
std::string MessageBoxResultText(int id);

// The message box style of the statement's icon number (0 information, 1 question, 2 warning,
// 3 error, any other: no icon) and button number (0 Abort/Retry/Ignore, 1 OK, 2 OK/Cancel,
// 3 Retry/Cancel, 4 Yes/No, 5 Yes/No/Cancel, any other: OK).
unsigned MessageBoxStyle(int icon, int buttons);

// The balloon time-out in seconds: a text that is no integer counts as 10; clamped to 10..30.
int BalloonTimeoutSeconds(std::string_view text);

}  // namespace pkw
