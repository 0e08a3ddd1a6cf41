#pragma once
// What tvprobe's command families share: TvDraft's window names, finding its dialog and
// controls, messages sent with a time-out, waiting, and texts across the process boundary.
// Every command takes the whole command line (argv[1] is its name) and answers the exit code.
#include <windows.h>

#include <string>

namespace tvprobe {

inline constexpr const char* kDialogClass = "TMainDlg";
inline constexpr const char* kDialogTitle = "Tarvell Draft Printer";
inline constexpr const char* kServerClass = "TTvPrintDraftServer";
inline constexpr const char* kServerTitle = "TvPrintDraftServer";

// Prints the usage and answers 2.
int Usage();

// A top-level window by class and title, '-' matching any.
HWND FindTop(const char* cls, const char* title);
// TvDraft's dialog and one of its controls; nullptr (and a line on stderr) when not found.
HWND Dialog();
HWND Control(HWND dlg, int id);

// Polls until pred() holds or the time is up.
template <class Pred>
bool WaitFor(DWORD ms, Pred pred) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (pred()) return true;
    if (GetTickCount() - start >= ms) return false;
    Sleep(20);
  }
}

// Sends with a time-out; false (and a line on stderr) when no answer came.
bool Send(HWND to, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);

// Texts cross the process boundary as UTF-16 (the W messages are marshalled for any window);
// the tool itself speaks the ANSI code page, as TvDraft's drafts and settings do.
std::wstring Wide(const std::string& s);
std::string Ansi(const std::wstring& w);

// Job messages and top-level windows (window_commands.cpp).
int CmdSend(int argc, char** argv);
int CmdWaitWindow(int argc, char** argv);
int CmdWaitGone(int argc, char** argv);
int CmdWindows(int argc, char** argv);

// The dialog's controls, menu and message boxes (dialog_commands.cpp).
int CmdVisible(int argc, char** argv);
int CmdWaitVisible(int argc, char** argv);
int CmdItems(int argc, char** argv);
int CmdSelected(int argc, char** argv);
int CmdSelect(int argc, char** argv);
int CmdGetText(int argc, char** argv);
int CmdSetText(int argc, char** argv);
int CmdEnabled(int argc, char** argv);
int CmdWaitEnabled(int argc, char** argv);
int CmdClick(int argc, char** argv);
int CmdMenu(int argc, char** argv);
int CmdClose(int argc, char** argv);
int CmdMessage(int argc, char** argv);
int CmdCloseBox(int argc, char** argv);

// Stand-ins for a running program: an instance that takes no job, a file held open
// (hold_commands.cpp).
int CmdHoldInstance(int argc, char** argv);
int CmdHoldFile(int argc, char** argv);

// The spooler's printers (spooler_commands.cpp).
int CmdAddPrinter(int argc, char** argv);
int CmdPrinters(int argc, char** argv);
int CmdSetDefault(int argc, char** argv);
int CmdGetDefault(int argc, char** argv);

}  // namespace tvprobe
