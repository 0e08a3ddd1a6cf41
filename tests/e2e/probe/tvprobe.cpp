// tvprobe: a small console tool the end-to-end tests run inside a test's Wine prefix to talk
// to a running TvDraft the way Windows itself would: job messages, the dialog's controls and
// menu, and the spooler's printers. One subcommand per call; results go to stdout, one item a
// line; exit code 0 on success, 1 when the thing asked for failed, 2 on a usage error.
#include <cstdio>
#include <cstring>

#include "probe.h"

namespace tvprobe {

// Prints the command summary to stderr and returns 2, the usage-error exit code, so a handler can
// end with return Usage() whenever its arguments are too few.
int Usage() {
  // Each line shows the name, its arguments, then its effect; a "-" as CLASS or TITLE matches any
  // window, and every MS is a time in milliseconds.
  std::fputs("usage: tvprobe COMMAND ...\n"
             "  send DWDATA TEXT [nonul]     WM_COPYDATA to the server window; prints the answer\n"
             "  wait-window CLASS TITLE MS   waits for a top-level window ('-' matches any)\n"
             "  wait-gone CLASS TITLE MS     waits until no such window exists\n"
             "  windows                      lists top-level windows: pid, class, title, visible\n"
             "  visible                      prints 1 when the dialog is visible, else 0\n"
             "  wait-visible 0|1 MS          waits for the dialog to be hidden / shown\n"
             "  items ID                     prints a combo box's items in list order\n"
             "  selected ID                  prints the selected index and text (-1 when none)\n"
             "  select ID TEXT               selects a combo item by exact text and notifies the dialog\n"
             "  get-text ID                  prints a control's text\n"
             "  set-text ID TEXT             sets an edit's text and notifies the dialog\n"
             "  enabled ID                   prints 1 when the control is enabled, else 0\n"
             "  wait-enabled ID 0|1 MS       waits for a control's enabled state\n"
             "  click ID                     clicks a dialog button (posted: handlers may show boxes)\n"
             "  menu ID                      posts a menu command to the dialog\n"
             "  close                        posts WM_CLOSE to the dialog (its close button)\n"
             "  message MSG WPARAM LPARAM    sends a message to the dialog; prints the answer\n"
             "  close-box MS                 waits for a message box of the dialog's process,\n"
             "                               prints its text and closes it\n"
             "  hold-instance MODE MS FILE   for MS ms, stands in for a running TvDraft that cannot\n"
             "                               take a job: holds its mutex, with MODE nowindow (no\n"
             "                               server window), refuse (a server window answering 0)\n"
             "                               or hung (a server window that handles nothing),\n"
             "                               or ending (answers a job as an instance that is\n"
             "                               ending, then ends 1 s later); writes FILE once it\n"
             "                               is in place\n"
             "  hold-file PATH READY MS      for MS ms, or until READY is deleted, holds PATH open\n"
             "                               as a program using it would: reading, and sharing\n"
             "                               reading only (no writing, no deleting); writes\n"
             "                               READY once it holds it\n"
             "  add-printer NAME PORT        adds a Wine PostScript printer on PORT\n"
             "  printers                     lists the installed printers\n"
             "  set-default NAME | get-default\n",
             stderr);
  return 2;
}

}  // namespace tvprobe

namespace {

// One subcommand: the name compared with argv[1] and the handler that receives the unchanged argc
// and argv.
struct Command {
  const char* name;
  int (*run)(int argc, char** argv);
};

// Searched in order by main, where the first exact, case-sensitive match wins. Handlers read their
// own arguments from argv[2] on: for "tvprobe send 1 hello", argc is 4 and CmdSend reads the id
// "1" from argv[2] and the text "hello" from argv[3]. A new subcommand needs an entry here, a
// handler and a line in Usage.
constexpr Command kCommands[] = {
    {"send", tvprobe::CmdSend},
    {"wait-window", tvprobe::CmdWaitWindow},
    {"wait-gone", tvprobe::CmdWaitGone},
    {"windows", tvprobe::CmdWindows},
    {"visible", tvprobe::CmdVisible},
    {"wait-visible", tvprobe::CmdWaitVisible},
    {"items", tvprobe::CmdItems},
    {"selected", tvprobe::CmdSelected},
    {"select", tvprobe::CmdSelect},
    {"get-text", tvprobe::CmdGetText},
    {"set-text", tvprobe::CmdSetText},
    {"enabled", tvprobe::CmdEnabled},
    {"wait-enabled", tvprobe::CmdWaitEnabled},
    {"click", tvprobe::CmdClick},
    {"menu", tvprobe::CmdMenu},
    {"close", tvprobe::CmdClose},
    {"message", tvprobe::CmdMessage},
    {"close-box", tvprobe::CmdCloseBox},
    {"hold-instance", tvprobe::CmdHoldInstance},
    {"hold-file", tvprobe::CmdHoldFile},
    {"add-printer", tvprobe::CmdAddPrinter},
    {"printers", tvprobe::CmdPrinters},
    {"set-default", tvprobe::CmdSetDefault},
    {"get-default", tvprobe::CmdGetDefault},
};

}  // namespace

// Runs exactly one subcommand and returns its exit code unchanged.
int main(int argc, char** argv) {
  // With no subcommand name there is nothing to dispatch, which counts as a usage error.
  if (argc < 2) return tvprobe::Usage();
  for (const Command& command : kCommands)
    if (std::strcmp(argv[1], command.name) == 0) return command.run(argc, argv);
  // A name that matches no entry also exits 2 through Usage, so a mistyped command is never
  // mistaken for a check that failed, which exits 1.
  return tvprobe::Usage();
}
