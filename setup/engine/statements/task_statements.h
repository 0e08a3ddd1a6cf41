#pragma once
// The trigger of "Schedule Task", apart from the statement that writes it.
#include <optional>
#include <string_view>

#include "seams/task_scheduler.h"

namespace pkw {

// What parameters 3 to 7 of "Schedule Task" ask for.
struct TaskSchedule {
  bool atSystemStart = false, atLogon = false, weekly = false;
  std::string_view dayText, startTime;
};

// A time of day in the English (United States) form: "h[:m[:s[.ms]]]" with an optional AM or
// PM before or after it (then the hour is 1 to 12); nullopt for anything else.
std::optional<LocalDateTime> ParseTaskStartTime(std::string_view text);

// The one trigger: once, weekly on the named day (daily for "every day"), at log-on or at
// system start (the last of these that applies wins), beginning on now's date. A weekly trigger
// whose day text names no day runs on now's day of the week.
TaskTrigger BuildTaskTrigger(const TaskSchedule& schedule, const LocalDateTime& now);

}  // namespace pkw
