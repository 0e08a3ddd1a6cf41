// "Schedule Task" and "Delete Scheduled Task" against the fake Task Scheduler: the trigger
// built from the schedule parameters, the settings and the password as the scheduler gets
// them, the computer's leading backslashes, and that every road releases the connection and
// lets the script go on.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/variables.h"
#include "script_test.h"
#include "translated_script.h"
#include "statements/task_statements.h"

namespace pkw::test {
namespace {

// The moment the trigger tests run at. The cases show that its weekday bit is 0x2 and that a time
// which does not parse falls back to its hour and minute.
const LocalDateTime kMonday{2026, 12, 14, 18, 25};

TEST(TaskTrigger, FromTheScheduleParameters) {
  struct Case {
    const char* what;
    TaskSchedule schedule;
    TaskTrigger expected;
  };
  // The schedule fields are system start, log-on, weekly, the days text and the time text. System
  // start beats log-on and both beat weekly, and "every day" anywhere in the days text, in any
  // case, makes the trigger daily. With several days only the first in week order counts; the bits
  // rise from Sunday 0x1 to Friday 0x20.
  const Case cases[] = {
      {"nothing set: once, at midnight of today", {}, {kTaskTriggerOnce, 2026, 12, 14, 0, 0, 0, 0}},
      {"system start, log-on and weekly: system start wins",
       {true, true, true, "Monday", "9:00 AM"},
       {kTaskTriggerAtSystemStart, 2026, 12, 14, 9, 0, 1, 0x2}},
      {"log-on and weekly: log-on",
       {false, true, true, "sunday", "10:15"},
       {kTaskTriggerAtLogon, 2026, 12, 14, 10, 15, 1, 0x1}},
      {"Tuesday and Friday: Tuesday alone",
       {false, false, true, "Tuesday and Friday", "9:30 PM"},
       {kTaskTriggerWeekly, 2026, 12, 14, 21, 30, 1, 0x4}},
      {"first day in the week's order wins",
       {false, false, true, "saturday, wednesday", "12:00 AM"},
       {kTaskTriggerWeekly, 2026, 12, 14, 0, 0, 1, 0x8}},
      {"EVERY DAY in capitals: daily",
       {false, false, true, "Run it EVERY DAY", "7:05"},
       {kTaskTriggerDaily, 2026, 12, 14, 7, 5, 1, 0}},
      {"a time that does not parse: the time of the run",
       {false, false, true, "Friday", "half past nine"},
       {kTaskTriggerWeekly, 2026, 12, 14, 18, 25, 1, 0x20}},
      {"no day named: the day of the run",
       {false, false, true, "", "6:00"},
       {kTaskTriggerWeekly, 2026, 12, 14, 6, 0, 1, 0x2}},
  };
  for (const Case& c : cases) EXPECT_EQ(BuildTaskTrigger(c.schedule, kMonday), c.expected) << c.what;
  const LocalDateTime sunday{2027, 1, 3, 8, 0};
  // A second moment, on a Sunday, shows that the weekday fallback follows the run's day rather
  // than a fixed day.
  EXPECT_EQ(BuildTaskTrigger({false, false, true, "", "6:00"}, sunday).daysOfWeek, kTaskSunday);
}

TEST(TaskTrigger, StartTimeInTheUnitedStatesForm) {
  struct Case {
    const char* text;
    int hour, minute;  // -1: does not parse
  };
  // Twelve o'clock maps to 0 with AM and 12 with PM. An hour above 12 or of 0 with a designator
  // fails, as do 24, minute 60 and a bare colon. Seconds parse but are dropped, and milliseconds
  // need seconds before them and at most three digits.
  const Case cases[] = {
      {"9:30 AM", 9, 30}, {"9:30 pm", 21, 30}, {"12:00 AM", 0, 0}, {"12:45 PM", 12, 45}, {"23:59", 23, 59},
      {"7", 7, 0},        {"8:15:59", 8, 15},  {" 6:05 ", 6, 5},   {"13:00 PM", -1, 0},  {"24:00", -1, 0},
      {"9:60", -1, 0},    {"", -1, 0},         {"9:30 XM", -1, 0}, {"9:", -1, 0},        {"123:00", -1, 0},
      // The designator may lead; milliseconds follow the seconds; leading zeros are no limit.
      {"PM 9:30", 21, 30}, {"am12:05", 0, 5},    {"9:30:15.250", 9, 30}, {"009:30", 9, 30}, {"9 : 30 PM", 21, 30},
      {"0:30 AM", -1, 0},  {"PM 0:30", -1, 0},   {"9:30.250", -1, 0},    {"9:30:15.1000", -1, 0},
      {"12345", -1, 0},    {"PM 9:30 PM", -1, 0},
  };
  for (const Case& c : cases) {
    const auto time = ParseTaskStartTime(c.text);
    // ASSERT stops the case before the dereference below when a time expected to parse does not.
    ASSERT_EQ(time.has_value(), c.hour >= 0) << c.text;
    if (time) {
      EXPECT_EQ(std::make_pair(time->hour, time->minute), std::make_pair(c.hour, c.minute)) << c.text;
    }
  }
}

class TaskStatements : public ScriptTest {
 protected:
  FakeTaskScheduler& scheduler() { return host.taskScheduler; }
  // AFTER is set only by a statement placed after the one under test, so a match proves the script
  // went on.
  bool Ran(const std::string& marker) { return GetVariable(engine, "AFTER") == marker; }
};

TEST_F(TaskStatements, ScheduleTaskWritesTheSettingsAndTheExpandedPassword) {
  // The name, program and folder come out with single backslashes, so doubled ones collapse in
  // those fields.
  Run({"Set Variable|DIR|C:\\\\Tools", "Set Variable|SECRET|leaked",
       "Schedule Task|Nightly $DIR$||FALSE|FALSE|TRUE|Thursday|11:00 PM|TRUE|TRUE|$DIR$\\\\run.exe|$DIR$|/x \"a b\"|"
       "DOMAIN\\\\user|p$SECRET$w\\\\d",
       "Set Variable|AFTER|yes"});
  ASSERT_EQ(scheduler().tasks.count("Nightly C:\\Tools"), 1u);
  const TaskSettings& task = scheduler().tasks["Nightly C:\\Tools"];
  EXPECT_EQ(task.program, "C:\\Tools\\run.exe");
  EXPECT_EQ(task.folder, "C:\\Tools");
  EXPECT_EQ(task.parameters, "/x \"a b\"");
  EXPECT_EQ(task.userName, "DOMAIN\\user");
  EXPECT_EQ(task.password, "pleakedw\\\\d") << "expanded, its doubled backslash kept: it is no path";
  EXPECT_EQ(task.flags, kTaskFlagRunOnlyIfLoggedOn | kTaskFlagInteractive | kTaskFlagRunIfConnectedToInternet);
  EXPECT_EQ(task.trigger, (TaskTrigger{kTaskTriggerWeekly, 2026, 12, 14, 23, 0, 1, 0x10}));
  // An empty computer is set as given, read back without backslashes and set again with two. The
  // connection is released last.
  const std::vector<std::string> calls = {"ensure running",          "activate", "computer ", "computer \\\\",
                                          "write Nightly C:\\Tools", "release"};
  EXPECT_EQ(scheduler().calls, calls);
  // No log line may contain the password's expanded text.
  for (const std::string& line : host.log) EXPECT_EQ(line.find("leaked"), std::string::npos) << line;
  EXPECT_TRUE(Ran("yes"));
  // The variable that held it is masked in the installer run's header from now on.
  EXPECT_EQ(HiddenPropertyNames(engine), "SECRET");
}

TEST_F(TaskStatements, WithALanguageTheTranslatedNameIsScheduledExpanded) {
  // String 2 of the translation replaces the task name and is expanded just as the original would
  // be.
  GermanTranslation german(engine, 2, {"Nachts $DIR$"});
  Run({"Set Variable|LANGUAGE|German", "Set Variable|DIR|C:\\\\Tools",
       "Schedule Task|Nightly $DIR$||FALSE|FALSE|TRUE|Thursday|11:00 PM|TRUE|TRUE|$DIR$\\\\run.exe|$DIR$||user|",
       "Set Variable|AFTER|yes"});
  EXPECT_EQ(scheduler().tasks.count("Nightly C:\\Tools"), 0u);
  EXPECT_EQ(scheduler().tasks.count("Nachts C:\\Tools"), 1u);
  EXPECT_TRUE(Ran("yes"));
}

TEST_F(TaskStatements, FlagsAndTypesCompareWithTrueExactly) {
  // Only the exact text TRUE switches anything on: true, True and -1 all count as false. That
  // leaves only the flag the other tests also show present, and a one-time trigger.
  Run({"Schedule Task|T|\\\\server|true|True|true|Monday|9:00|true|-1|run.exe||||"});
  const TaskSettings& task = scheduler().tasks["T"];
  EXPECT_EQ(task.flags, kTaskFlagRunOnlyIfLoggedOn);
  EXPECT_EQ(task.trigger.type, kTaskTriggerOnce);
  EXPECT_EQ(task.password, "");
  EXPECT_EQ(scheduler().calls[2], "computer \\\\server") << "a UNC name keeps its two backslashes";
  // A UNC name reads back with its backslashes, so there is no second set: five calls in all.
  EXPECT_EQ(scheduler().calls.size(), 5u) << "a name read back with backslashes is set once";
}

TEST_F(TaskStatements, ATargetReadBackWithoutBackslashesIsSetAgainWithThem) {
  // The fake reports the target without backslashes, so the statement sets it a second time with
  // them before deleting.
  scheduler().targetReadBack = "BOX";
  Run({"Delete Scheduled Task|Old|BOX"});
  const std::vector<std::string> calls = {"ensure running",   "activate",   "computer BOX",
                                          "computer \\\\BOX", "delete Old", "release"};
  EXPECT_EQ(scheduler().calls, calls);
}

TEST_F(TaskStatements, EveryFailureEndsQuietlyAndReleasesTheConnection) {
  struct Case {
    const char* what;
    void (*arrange)(FakeTaskScheduler&);
    std::vector<std::string> calls;
  };
  // The calls stop at the failing step, and release appears only once activate has succeeded, so
  // the first two cases have none. A refused computer is not retried with backslashes.
  const Case cases[] = {
      {"the scheduler does not run", [](FakeTaskScheduler& s) { s.running = false; }, {"ensure running"}},
      {"no connection", [](FakeTaskScheduler& s) { s.activates = false; }, {"ensure running", "activate"}},
      {"the computer is refused",
       [](FakeTaskScheduler& s) { s.refusedComputers = {"far"}; },
       {"ensure running", "activate", "computer far", "release"}},
      {"the write fails",
       [](FakeTaskScheduler& s) { s.writeResult = static_cast<int32_t>(0x80070005); },
       {"ensure running", "activate", "computer far", "computer \\\\far", "write T", "release"}},
  };
  for (const Case& c : cases) {
    ResetEngine(engine);
    host = FakeHost();
    c.arrange(scheduler());
    Run({"Schedule Task|T|far|||||||||run.exe|||", "Set Variable|AFTER|went on"});
    EXPECT_EQ(scheduler().calls, c.calls) << c.what;
    EXPECT_TRUE(scheduler().tasks.empty()) << c.what;
    EXPECT_TRUE(Ran("went on")) << c.what;
    // Every failure must leave at least one log line.
    EXPECT_FALSE(host.log.empty()) << c.what;
  }
}

TEST_F(TaskStatements, DeletingANameThatDoesNotExistChangesNothing) {
  scheduler().tasks["Keep"] = TaskSettings{};
  // The missing name only logs; the script goes on, and the later delete of Keep still empties the
  // list.
  Run({"Delete Scheduled Task|Gone|", "Set Variable|AFTER|went on", "Delete Scheduled Task|Keep|"});
  EXPECT_TRUE(Ran("went on"));
  EXPECT_TRUE(scheduler().tasks.empty());
  // Exactly one log line carries the name and code of the failed delete.
  EXPECT_EQ(std::count_if(host.log.begin(), host.log.end(),
                          [](const std::string& line) {
                            return line.find("\"Gone\" is not deleted (0x80070002)") != std::string::npos;
                          }),
            1);
}

TEST_F(TaskStatements, SchedulingAnExistingNameReplacesItsSettings) {
  // The second statement sets far fewer fields. The expectations show the replacement takes the
  // new values and defaults rather than merging with the first task's flags, user and password.
  Run({"Schedule Task|Same||TRUE||||||TRUE|old.exe|||a|pw", "Schedule Task|Same||||||||FALSE|new.exe|C:\\\\w|-q||"});
  ASSERT_EQ(scheduler().tasks.size(), 1u);
  const TaskSettings& task = scheduler().tasks["Same"];
  EXPECT_EQ(task.program, "new.exe");
  EXPECT_EQ(task.folder, "C:\\w");
  EXPECT_EQ(task.flags, kTaskFlagRunOnlyIfLoggedOn);
  EXPECT_EQ(task.trigger.type, kTaskTriggerOnce);
  EXPECT_EQ(task.userName, "");
  EXPECT_EQ(task.password, "");
}

}  // namespace
}  // namespace pkw::test
