// "Schedule Task" and "Delete Scheduled Task": a task of the Windows Task Scheduler created,
// replaced or removed at once (nothing is recorded for the installer run). Neither statement
// tells the user anything or writes a variable; a failure ends the statement with a log line.
#include "statements/task_statements.h"

#include <cctype>
#include <string>

#include "core/program_text.h"
#include "core/variables.h"
#include "install/recorded_actions.h"
#include "portable/number_text.h"
#include "portable/scope_exit.h"
#include "portable/string_list.h"
#include "script/script_run.h"
#include "script/statement_param_names.h"
#include "script/statement_params.h"
#include "script/statements_registry.h"
#include "seams/host.h"
#include "statements/program_statements.h"

namespace pkw {

namespace {

// Day of the week of a Gregorian date, 0 = Sunday.
int DayOfWeek(int year, int month, int day) {
  static const int kOffsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (month < 1 || month > 12) return 0;
  if (month < 3) --year;
  return (year + year / 4 - year / 100 + year / 400 + kOffsets[month - 1] + day) % 7;
}

// A time text read left to right; blanks are skipped before every item.
class TimeScanner {
 public:
  explicit TimeScanner(std::string_view text) : text_(text) {}

  // Digits while the value stays below 1000, so leading zeros do not count; false when none.
  bool Number(int& value) {
    Blanks();
    size_t n = 0;
    value = 0;
    while (n < text_.size() && std::isdigit(static_cast<unsigned char>(text_[n])) && value < 1000)
      value = value * 10 + (text_[n++] - '0');
    text_.remove_prefix(n);
    return n > 0;
  }
  bool Char(char c) {
    Blanks();
    if (text_.empty() || text_.front() != c) return false;
    text_.remove_prefix(1);
    return true;
  }
  // "AM" gives 0, "PM" 12 (any letter case); -1 when neither comes next.
  int Designator() {
    Blanks();
    if (text_.size() < 2 || std::toupper(static_cast<unsigned char>(text_[1])) != 'M') return -1;
    const int upper = std::toupper(static_cast<unsigned char>(text_[0]));
    const int base = upper == 'A' ? 0 : upper == 'P' ? 12 : -1;
    if (base >= 0) text_.remove_prefix(2);
    return base;
  }
  bool AtEnd() {
    Blanks();
    return text_.empty();
  }

 private:
  void Blanks() {
    while (!text_.empty() && text_.front() == ' ') text_.remove_prefix(1);
  }
  std::string_view text_;
};

}  // namespace

// Read as the English (United States) settings read a time: the AM/PM designator before or
// after the time, hours to seconds split by ":", milliseconds after "." and the seconds.
std::optional<LocalDateTime> ParseTaskStartTime(std::string_view text) {
  TimeScanner scan(text);
  int base = scan.Designator();
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  if (!scan.Number(hour)) return std::nullopt;
  if (scan.Char(':')) {
    if (!scan.Number(minute)) return std::nullopt;
    if (scan.Char(':')) {
      if (!scan.Number(second)) return std::nullopt;
      if (scan.Char('.') && !scan.Number(millisecond)) return std::nullopt;
    }
  }
  if (base < 0) base = scan.Designator();
  if (base >= 0) {
    if (hour == 0 || hour > 12) return std::nullopt;
    hour = hour % 12 + base;
  }
  if (!scan.AtEnd() || hour > 23 || minute > 59 || second > 59 || millisecond > 999) return std::nullopt;
  LocalDateTime time;
  time.hour = hour;
  time.minute = minute;
  return time;
}

TaskTrigger BuildTaskTrigger(const TaskSchedule& schedule, const LocalDateTime& now) {
  TaskTrigger trigger;
  trigger.beginYear = static_cast<uint16_t>(now.year);
  trigger.beginMonth = static_cast<uint16_t>(now.month);
  trigger.beginDay = static_cast<uint16_t>(now.day);
  if (schedule.weekly) {
    static const char* const kDays[] = {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"};
    static const uint16_t kMasks[] = {0x2, 0x4, 0x8, 0x10, 0x20, 0x40, kTaskSunday};
    const std::string days = winlib::AnsiUpperCase(schedule.dayText);
    trigger.type = kTaskTriggerWeekly;
    trigger.interval = 1;
    const auto start = ParseTaskStartTime(schedule.startTime).value_or(now);
    trigger.startHour = static_cast<uint16_t>(start.hour);
    trigger.startMinute = static_cast<uint16_t>(start.minute);
    for (size_t k = 0; k < 7 && !trigger.daysOfWeek; ++k)
      if (days.find(kDays[k]) != std::string::npos) trigger.daysOfWeek = kMasks[k];
    if (!trigger.daysOfWeek) {
      if (days.find("EVERY DAY") != std::string::npos)
        trigger.type = kTaskTriggerDaily;
      else
        trigger.daysOfWeek = static_cast<uint16_t>(kTaskSunday << DayOfWeek(now.year, now.month, now.day));
    }
  }
  if (schedule.atLogon) trigger.type = kTaskTriggerAtLogon;
  if (schedule.atSystemStart) trigger.type = kTaskTriggerAtSystemStart;
  return trigger;
}

namespace {

std::string ResultText(int32_t code) { return "0x" + winlib::HexText(static_cast<uint32_t>(code), 8); }

// The task's name (both statements): parameter 1, translated while a language is active, and
// then expanded as a path.
std::string TaskName(const TScriptRun& run) {
  return ExpandPath(run.state, TranslatedParam(run, kDeleteScheduledTaskTaskName, 1));
}

// The connection to the Task Scheduler of parameter 2's computer; nullptr when there is none.
std::unique_ptr<ITaskConnection> ConnectForTask(TScriptRun& run) {
  IScheduledTasks& scheduler = run.host.TaskScheduler();
  const auto fail = [&run](std::string_view why) {
    run.host.Log("    " + run.command + ": " + std::string(why));
    return nullptr;
  };
  if (!scheduler.EnsureRunning()) return fail("the Task Scheduler does not run");
  std::unique_ptr<ITaskConnection> connection = scheduler.Activate();
  if (!connection) return fail("no connection to the Task Scheduler");
  const std::string computer = PathParam(run, kDeleteScheduledTaskComputerName);
  if (!connection->SetTargetComputer(computer)) return fail("the computer \"" + computer + "\" is refused");
  const std::string target = connection->TargetComputer();
  if (target.rfind("\\\\", 0) != 0 && !connection->SetTargetComputer("\\\\" + target))
    return fail("the computer \"\\\\" + target + "\" is refused");
  return connection;
}

void ScheduleTask(TScriptRun& run) {
  const auto redirection = FsRedirectionOffScope(run.host.SystemProbes(), run.state);
  const std::string name = TaskName(run);
  std::unique_ptr<ITaskConnection> connection = ConnectForTask(run);
  if (!connection) return;
  TaskSettings settings;
  // Expanded as "Run Program As" expands its password: never logged, wiped once the task has it.
  const auto wipe = winlib::ScopeExit([&settings] { WipeText(settings.password); });
  settings.password = ExpandPassword(run.state, run.Param(kScheduleTaskPassword));
  settings.program = PathParam(run, kScheduleTaskProgram);
  settings.folder = PathParam(run, kScheduleTaskWorkingFolder);
  settings.parameters = PathParam(run, kScheduleTaskParameters);
  settings.userName = PathParam(run, kScheduleTaskUserName);
  settings.flags = kTaskFlagRunOnlyIfLoggedOn;
  if (run.Param(kScheduleTaskInteractive) == "TRUE") settings.flags |= kTaskFlagInteractive;
  if (run.Param(kScheduleTaskOnlyWhenConnected) == "TRUE") settings.flags |= kTaskFlagRunIfConnectedToInternet;
  const std::string dayText = PathParam(run, kScheduleTaskDay), startTime = PathParam(run, kScheduleTaskStartTime);
  const TaskSchedule schedule{run.Param(kScheduleTaskAtSystemStart) == "TRUE",
                              run.Param(kScheduleTaskAtLogOn) == "TRUE", run.Param(kScheduleTaskWeekly) == "TRUE",
                              dayText, startTime};
  settings.trigger = BuildTaskTrigger(schedule, run.host.TaskScheduler().Now());
  if (const int32_t result = connection->WriteTask(name, settings))
    run.host.Log("    Schedule Task: \"" + name + "\" is not written (" + ResultText(result) + ")");
}

void DeleteScheduledTask(TScriptRun& run) {
  const std::string name = TaskName(run);
  if (std::unique_ptr<ITaskConnection> connection = ConnectForTask(run))
    if (const int32_t result = connection->DeleteTask(name))
      run.host.Log("    Delete Scheduled Task: \"" + name + "\" is not deleted (" + ResultText(result) + ")");
}

}  // namespace

void RegisterTaskStatements() {
  RegisterStatement("Schedule Task", ScheduleTask);
  RegisterStatement("Delete Scheduled Task", DeleteScheduledTask);
}

}  // namespace pkw
