// The Task Scheduler seam on Win32, under Wine's Task Scheduler: a task written through the COM
// interfaces is listed, and there with its settings and its one trigger, a second write replaces it, and it
// is gone after the delete; deleting it again is the system's "not found".
#include "system/task_scheduler_win.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <mstask.h>

#include <string>

#include "win32/com.h"

using namespace pkw;

namespace {

// Class and interface ids passed to CoCreateInstance and Activate by ReadTask and Listed.
constexpr CLSID kClsidTaskScheduler = {0x148BD52A, 0xA2AB, 0x11CE, {0xB1, 0x1F, 0x00, 0xAA, 0x00, 0x53, 0x05, 0x03}};
constexpr IID kIidTaskScheduler = {0x148BD527, 0xA2AB, 0x11CE, {0xB1, 0x1F, 0x00, 0xAA, 0x00, 0x53, 0x05, 0x03}};
constexpr IID kIidTask = {0x148BD524, 0xA2AB, 0x11CE, {0xB1, 0x1F, 0x00, 0xAA, 0x00, 0x53, 0x05, 0x03}};

// What the system keeps of a task, read through its own scheduler object.
struct StoredTask {
  // Stays false unless Activate found the task; each other field keeps its default when its getter
  // fails.
  bool found = false;
  std::string program, parameters, folder;
  DWORD flags = 0;
  WORD triggers = 0;
  TASK_TRIGGER trigger{};
};

// Takes ownership of a COM-allocated string: converts it, then frees it. A null pointer gives an
// empty string.
std::string TakeText(LPWSTR text) {
  const std::string ansi = text ? winlib::WideToAnsi(text) : std::string();
  CoTaskMemFree(text);
  return ansi;
}

// Each call opens its own apartment and scheduler object, apart from WinTaskScheduler, so what is
// checked is what the system stored. Only the first trigger is read, and only when there is one.
StoredTask ReadTask(const std::string& name) {
  const winlib::ComApartment apartment;
  StoredTask stored;
  winlib::ComPtr<::ITaskScheduler> scheduler;
  if (FAILED(CoCreateInstance(kClsidTaskScheduler, nullptr, CLSCTX_INPROC_SERVER, kIidTaskScheduler,
                              scheduler.put_void())))
    return stored;
  winlib::ComPtr<ITask> task;
  if (FAILED(scheduler->Activate(winlib::AnsiToWide(name).c_str(), kIidTask, task.put_unknown()))) return stored;
  stored.found = true;
  LPWSTR text = nullptr;
  if (SUCCEEDED(task->GetApplicationName(&text))) stored.program = TakeText(text);
  if (SUCCEEDED(task->GetParameters(&text))) stored.parameters = TakeText(text);
  if (SUCCEEDED(task->GetWorkingDirectory(&text))) stored.folder = TakeText(text);
  task->GetFlags(&stored.flags);
  task->GetTriggerCount(&stored.triggers);
  winlib::ComPtr<ITaskTrigger> trigger;
  // The size field is filled before GetTrigger, which takes it from the structure.
  stored.trigger.cbTriggerSize = sizeof stored.trigger;
  if (stored.triggers > 0 && SUCCEEDED(task->GetTrigger(0, trigger.put()))) trigger->GetTrigger(&stored.trigger);
  return stored;
}

// Whether the scheduler's own list of work items names the task.
bool Listed(const std::string& name) {
  const winlib::ComApartment apartment;
  winlib::ComPtr<::ITaskScheduler> scheduler;
  winlib::ComPtr<IEnumWorkItems> items;
  if (FAILED(CoCreateInstance(kClsidTaskScheduler, nullptr, CLSCTX_INPROC_SERVER, kIidTaskScheduler,
                              scheduler.put_void())) ||
      FAILED(scheduler->Enum(items.put())))
    return false;
  bool found = false;
  LPWSTR* names = nullptr;
  ULONG count = 0;
  // Names come one at a time until Next stops answering S_OK; the scheduler lists each task with
  // ".job" after its name.
  while (items->Next(1, &names, &count) == S_OK && count == 1) {
    found = found || TakeText(names[0]) == name + ".job";
    CoTaskMemFree(names);
  }
  return found;
}

// Every write shares folder, parameters and flags; only program and trigger type change, so a
// second write shows what was replaced. The read-back checks start hour 21 and begin day 14 from
// this trigger.
TaskSettings Settings(const char* program, uint16_t type) {
  TaskSettings settings;
  settings.program = program;
  settings.folder = "C:\\windows";
  settings.parameters = "/c \"echo a b\"";
  settings.flags = kTaskFlagRunOnlyIfLoggedOn | kTaskFlagInteractive;
  settings.trigger = {type, 2026, 12, 14, 21, 30, 1, 0x4};
  return settings;
}

TEST(TaskSchedulerWin, ATaskIsWrittenReplacedAndDeleted) {
  WinTaskScheduler system;
  // The service must be running before Activate.
  ASSERT_TRUE(system.EnsureRunning());
  const std::string name = "pkw test task " + std::to_string(GetCurrentProcessId());
  {
    // This connection lives only in the block, so it is released before the task is read back.
    std::unique_ptr<ITaskConnection> connection = system.Activate();
    ASSERT_NE(connection, nullptr);
    ASSERT_TRUE(connection->SetTargetComputer(""));
    // An empty target computer is answered with a name that starts with two backslashes.
    EXPECT_EQ(connection->TargetComputer().rfind("\\\\", 0), 0u) << connection->TargetComputer();
    ASSERT_EQ(connection->WriteTask(name, Settings("C:\\windows\\system32\\cmd.exe", kTaskTriggerWeekly)), 0);
  }
  EXPECT_TRUE(Listed(name));
  StoredTask stored = ReadTask(name);
  ASSERT_TRUE(stored.found);
  EXPECT_EQ(stored.program, "C:\\windows\\system32\\cmd.exe");
  EXPECT_EQ(stored.parameters, "/c \"echo a b\"");
  EXPECT_EQ(stored.folder, "C:\\windows");
  EXPECT_EQ(stored.flags & (kTaskFlagRunOnlyIfLoggedOn | kTaskFlagInteractive),
            kTaskFlagRunOnlyIfLoggedOn | kTaskFlagInteractive);
  ASSERT_EQ(stored.triggers, 1);
  EXPECT_EQ(stored.trigger.TriggerType, TASK_TIME_TRIGGER_WEEKLY);
  EXPECT_EQ(stored.trigger.Type.Weekly.rgfDaysOfTheWeek, 0x4);
  EXPECT_EQ(stored.trigger.wStartHour, 21);
  EXPECT_EQ(stored.trigger.wBeginDay, 14);

  std::unique_ptr<ITaskConnection> connection = system.Activate();
  ASSERT_NE(connection, nullptr);
  // Written over the weekly task with a logon trigger; one stored trigger shows the old one was
  // not kept beside it.
  ASSERT_EQ(connection->WriteTask(name, Settings("C:\\windows\\notepad.exe", kTaskTriggerAtLogon)), 0);
  stored = ReadTask(name);
  EXPECT_EQ(stored.program, "C:\\windows\\notepad.exe");
  ASSERT_EQ(stored.triggers, 1) << "the triggers the task had are gone";
  EXPECT_EQ(stored.trigger.TriggerType, TASK_EVENT_TRIGGER_AT_LOGON);

  EXPECT_EQ(connection->DeleteTask(name), 0);
  EXPECT_FALSE(ReadTask(name).found);
  EXPECT_FALSE(Listed(name));
  // The second delete answers the HRESULT made from ERROR_FILE_NOT_FOUND, compared as a signed
  // 32-bit value.
  EXPECT_EQ(connection->DeleteTask(name), static_cast<int32_t>(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)));
}

}  // namespace
