#pragma once
// Test-only: IScheduledTasks over an in-memory task list. Every call on a connection is recorded
// as a line; a connection's release is recorded too, so a test sees that none is left open.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "seams/task_scheduler.h"

namespace pkw::test {

class FakeTaskScheduler : public IScheduledTasks {
 public:
  bool running = true;
  bool activates = true;
  // The computer name the scheduler reads back; empty: the name as set.
  std::string targetReadBack;
  // Computers whose setting fails.
  std::vector<std::string> refusedComputers;
  int32_t writeResult = 0;
  LocalDateTime now{2026, 12, 14, 18, 25};
  std::map<std::string, TaskSettings> tasks;
  std::vector<std::string> calls;

  bool EnsureRunning() override {
    calls.push_back("ensure running");
    return running;
  }
  std::unique_ptr<ITaskConnection> Activate() override {
    calls.push_back("activate");
    return activates ? std::make_unique<Connection>(*this) : nullptr;
  }
  LocalDateTime Now() override { return now; }

 private:
  class Connection : public ITaskConnection {
   public:
    explicit Connection(FakeTaskScheduler& owner) : owner_(owner) {}
    ~Connection() override { owner_.calls.push_back("release"); }
    bool SetTargetComputer(std::string_view computer) override {
      owner_.calls.push_back("computer " + std::string(computer));
      for (const std::string& refused : owner_.refusedComputers)
        if (refused == computer) return false;
      target_ = owner_.targetReadBack.empty() ? std::string(computer) : owner_.targetReadBack;
      return true;
    }
    std::string TargetComputer() override { return target_; }
    int32_t WriteTask(std::string_view name, const TaskSettings& settings) override {
      owner_.calls.push_back("write " + std::string(name));
      if (owner_.writeResult == 0) owner_.tasks[std::string(name)] = settings;
      return owner_.writeResult;
    }
    int32_t DeleteTask(std::string_view name) override {
      owner_.calls.push_back("delete " + std::string(name));
      constexpr int32_t kFileNotFound = static_cast<int32_t>(0x80070002);
      return owner_.tasks.erase(std::string(name)) ? 0 : kFileNotFound;
    }

   private:
    FakeTaskScheduler& owner_;
    std::string target_;
  };
};

}  // namespace pkw::test
