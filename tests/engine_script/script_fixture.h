/*
 * Turns readable script lines into the script model's five parallel lists, and gives the engine a
 * host that answers from fixed values and a queue while recording what it was asked. LoadScript
 * clears the lists, then adds one entry per line to the command, id, flag and media lists. A line
 * with parameters also gets a parameter block headed by that line's id. FakeHost stores logs,
 * boxes, dialogs and progress in public vectors that tests read after a run, and it ends a run by
 * throwing ProcessEnded. ResetEngine empties the global state kept between runs.
 */
#pragma once
// Test-only: readable script lines loaded into the script model, and a fake host that answers
// dialogs and message boxes from queues and records what the engine asked of it.
//
// Line form: Command|param 1|param 2|...   A leading "~" marks a disabled statement; a line
// without "|" has no parameter block.
#include <cstdio>
#include <deque>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine_state.h"
#include "host.h"
#include "script_model.h"
#include "script_run.h"
#include "variables.h"

namespace pkw::test {

// Puts k, zero-padded to 12 digits, in the last group, so 7 gives
// {00000000-0000-0000-0000-000000000007}. LoadScript uses the same value as the statement id and
// as the head of that line's parameter block.
inline std::string FixtureGuid(int k) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "{00000000-0000-0000-0000-%012d}", k);
  return buf;
}

// Fills the script model's lists from the lines.
inline void LoadScript(const std::vector<std::string>& lines) {
  // Clearing first makes a second call replace the script instead of appending to it.
  for (winlib::TStringList* list : {static_cast<winlib::TStringList*>(&ScriptCommands),
                                    static_cast<winlib::TStringList*>(&ScriptStatementIds),
                                    static_cast<winlib::TStringList*>(&ScriptStatementFlags),
                                    static_cast<winlib::TStringList*>(&ScriptStatementMedia),
                                    static_cast<winlib::TStringList*>(&ScriptParameters)})
    list->Clear();
  for (int k = 0; k < static_cast<int>(lines.size()); ++k) {
    std::string_view line = lines[k];
    // Only the marker is dropped; the rest of the line parses as usual and becomes flag "C" below.
    bool disabled = !line.empty() && line[0] == '~';
    if (disabled) line.remove_prefix(1);
    std::vector<std::string> parts;
    size_t start = 0;
    // Splits at every bar and keeps empty pieces, so "Cmd||x|" gives Cmd, "", x and "". At least
    // one piece is always added, so parts[0] exists even for an empty line.
    for (;;) {
      size_t bar = line.find('|', start);
      parts.emplace_back(line.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
      if (bar == std::string_view::npos) break;
      start = bar + 1;
    }
    ScriptCommands.Add(parts[0]);
    ScriptStatementIds.Add(FixtureGuid(k));
    ScriptStatementFlags.Add(disabled ? "C" : "");
    ScriptStatementMedia.Add("");
    // A line without a bar adds nothing here, so this list holds only the blocks of lines that
    // have parameters.
    if (parts.size() > 1) {
      ScriptParameters.Add(FixtureGuid(k));
      for (size_t p = 1; p < parts.size(); ++p) ScriptParameters.Add(parts[p]);
    }
  }
}

// Raised by the fake host's EndProcess; not a std::exception, so no statement boundary
// catches it.
struct ProcessEnded {
  int exitCode;
};

// Every answer is fixed or comes from a public field, and every call that shows something is
// appended to a vector. A test sets the fields before a run and reads the vectors after it.
class FakeHost : public IHost {
 public:
  std::vector<std::string> log;
  std::vector<std::string> boxes;       // text of every message box
  std::vector<std::string> boxCaptions;
  std::vector<std::string> dialogs;     // name of every dialog shown
  std::deque<int> dialogAnswers;        // kDialogNext when empty
  int processMessagesCalls = 0;
  int handleMessageCalls = 0;
  std::vector<std::string> progress;    // "text|position" of every SetProgressVariables
  std::vector<std::string> refreshes;   // "text|position" of every RefreshDialogProgress
  std::vector<std::string> resumeEntriesRemoved;
  // FileExists answers only from this set, which starts with the same path as kFixturePackage.
  std::set<std::string> files{"C:\\setup\\pkwstub.msi"};
  std::uintptr_t activeWindow = 0;
  bool cancel = false;
  bool busy = false;
  // Drives ClockSecond and the seconds shown by TimeText.
  int64_t second = 0;

  void Log(std::string_view line) override { log.emplace_back(line); }
  std::string MessageText(std::string_view englishText) override { return std::string(englishText); }
  std::string WindowCaption() override { return "Tarvell Setup"; }
  // Every box is answered kIdOk, so no box can stop a run; its caption lands in boxCaptions at the
  // same index.
  int MessageBox(std::string_view text, std::string_view caption, unsigned) override {
    boxes.emplace_back(text);
    boxCaptions.emplace_back(caption);
    return kIdOk;
  }
  // Queued answers are used in order. kDialogControl also reports "Browse" through the out
  // parameter; other answers leave it untouched.
  int ShowDialog(std::string_view, std::string_view name, std::string& control) override {
    dialogs.emplace_back(name);
    if (dialogAnswers.empty()) return kDialogNext;
    int answer = dialogAnswers.front();
    dialogAnswers.pop_front();
    if (answer == kDialogControl) control = "Browse";
    return answer;
  }
  void FreeDialogs() override { log.emplace_back("(dialogs freed)"); }
  void HideTrayIcon() override {}
  void ProcessMessages() override { ++processMessagesCalls; }
  void HandleMessage() override { ++handleMessageCalls; }
  void WaitForWorker(WorkerHandle) override {}
  bool CancelRequested() override { return cancel; }
  void SetWorkerBusy(bool b) override { busy = b; }
  std::uintptr_t ActiveWindowHandle() override { return activeWindow; }
  void SetProgressVariables(std::string_view text, int32_t position, int32_t, int32_t) override {
    progress.push_back(std::string(text) + "|" + std::to_string(position));
  }
  void RefreshDialogProgress(std::string_view text, int32_t position, int32_t, int32_t) override {
    refreshes.push_back(std::string(text) + "|" + std::to_string(position));
  }
  // Unwinds the run with ProcessEnded, so a test that expects the process to end catches that
  // type.
  void EndProcess(int exitCode) override { throw ProcessEnded{exitCode}; }
  std::string ProgramPath() override { return "C:\\setup\\pkwstub.exe"; }
  std::string TempDir() override { return "C:\\temp\\"; }
  bool FileExists(std::string_view path) override { return files.count(std::string(path)) > 0; }
  bool MayInstallForAllUsers() override { return true; }
  std::string RegisteredOwner() override { return "Owner"; }
  std::string RegisteredOrganization() override { return "Org"; }
  int64_t ClockSecond() override { return second; }
  std::string DateText() override { return "01.02.2024"; }
  // For a non-negative second the seconds stay in 10 to 59: second 45 gives 10:00:55.
  std::string TimeText() override { return "10:00:" + std::to_string(10 + second % 50); }
  void RemoveResumeEntry(std::string_view valueName) override { resumeEntriesRemoved.emplace_back(valueName); }
  std::string ReadUninstallString(std::string_view, bool) override { return std::string(); }
};

// This is the same path FakeHost.files holds, so the package handed to RunScript exists for the
// fake host.
inline constexpr const char* kFixturePackage = "C:\\setup\\pkwstub.msi";

// Resets what the engine keeps between runs.
inline void ResetEngine() {
  // Overrides, persistent names and variables live outside any fixture, so without this an earlier
  // test's values would reach the next one.
  SilentMode = false;
  CommandLineOverrides.Clear();
  PersistentVariables.Clear();
  PluginCommands.Clear();
  ScriptLabels.Clear();
  ProductCode.clear();
  ProductTitle = "TvDraft";
  ClearVariables();
}

}  // namespace pkw::test
