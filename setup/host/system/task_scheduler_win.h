#pragma once
// The Task Scheduler seam on Win32: the "Schedule" service started when it does not run, and a
// connection over the Task Scheduler 1.0 COM interfaces (the scheduler, a task, its triggers,
// its file) that releases every interface on every way out.
#include "seams/task_scheduler.h"

namespace pkw {

class WinTaskScheduler : public IScheduledTasks {
 public:
  bool EnsureRunning() override;
  std::unique_ptr<ITaskConnection> Activate() override;
  LocalDateTime Now() override;
};

}  // namespace pkw
