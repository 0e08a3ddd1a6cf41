#pragma once
// What "Schedule Task" and "Delete Scheduled Task" ask of the Windows Task Scheduler: that it
// runs, a connection to it for a target computer, a task written whole (created, or opened and
// replaced) and a task deleted. The engine builds the settings and the one trigger; the Win32
// side writes them through the Task Scheduler's COM interfaces, the tests record them.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace pkw {

// Trigger types and flags with the Task Scheduler's values.
inline constexpr uint16_t kTaskTriggerOnce = 0;
inline constexpr uint16_t kTaskTriggerDaily = 1;
inline constexpr uint16_t kTaskTriggerWeekly = 2;
inline constexpr uint16_t kTaskTriggerAtSystemStart = 6;
inline constexpr uint16_t kTaskTriggerAtLogon = 7;
inline constexpr uint32_t kTaskFlagInteractive = 0x1;
inline constexpr uint32_t kTaskFlagRunIfConnectedToInternet = 0x400;
inline constexpr uint32_t kTaskFlagRunOnlyIfLoggedOn = 0x2000;
inline constexpr uint16_t kTaskSunday = 0x1;

// The local date and time of the machine that runs the setup.
struct LocalDateTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  bool operator==(const LocalDateTime&) const = default;
};

// The fields of the Task Scheduler's trigger record that the statement writes; every other field
// is 0.
struct TaskTrigger {
  uint16_t type = kTaskTriggerOnce;
  uint16_t beginYear = 0, beginMonth = 0, beginDay = 0;
  uint16_t startHour = 0, startMinute = 0;
  // Days (daily) or weeks (weekly) between runs; the days of the week (weekly).
  uint16_t interval = 0, daysOfWeek = 0;
  bool operator==(const TaskTrigger&) const = default;
};

struct TaskSettings {
  std::string program, folder, parameters;
  uint32_t flags = 0;
  std::string userName;
  // Empty: no password. The statement wipes it once the task is written.
  std::string password;
  TaskTrigger trigger;
};

// One connection; destroying it releases every interface it holds.
class ITaskConnection {
 public:
  virtual ~ITaskConnection() = default;
  // Empty: the local computer. False when the computer is refused.
  virtual bool SetTargetComputer(std::string_view computer) = 0;
  virtual std::string TargetComputer() = 0;
  // Opens the task of this name or creates it, replaces its program, folder, parameters,
  // flags, triggers and account with the settings and saves it. The answer is the system's
  // result code (0 = done); a failed save counts as done.
  virtual int32_t WriteTask(std::string_view name, const TaskSettings& settings) = 0;
  // The system's result code (0 = deleted).
  virtual int32_t DeleteTask(std::string_view name) = 0;
};

class IScheduledTasks {
 public:
  virtual ~IScheduledTasks() = default;
  // Starts the Task Scheduler service when it does not run; whether it runs.
  virtual bool EnsureRunning() = 0;
  // Connects to the Task Scheduler; nullptr when it cannot.
  virtual std::unique_ptr<ITaskConnection> Activate() = 0;
  virtual LocalDateTime Now() = 0;
};

}  // namespace pkw
