/*
 * Writes and deletes Task Scheduler 1.0 work items, and makes sure the scheduling service runs.
 * WinTaskScheduler::Activate makes a WinTaskConnection, which enters a COM apartment and creates
 * the scheduler object. WriteTask opens the named task, or creates it when absent, then
 * ApplySettings sets program, folder, parameters, flags and account and replaces all triggers with
 * one, and the task is saved through IPersistFile. Each step runs only when the one before
 * succeeded, and the first failing HRESULT is what the caller gets back.
 */
#include "system/task_scheduler_win.h"

#include <windows.h>
#include <mstask.h>
#include <winsvc.h>

#include <string>

#include "win32/com.h"
#include "win32/handle.h"

namespace pkw {

namespace {

// The Task Scheduler 1.0 classes and interfaces by their documented identifiers: mingw's
// import libraries do not define every one of them.
constexpr CLSID kClsidTaskScheduler = {0x148BD52A, 0xA2AB, 0x11CE, {0xB1, 0x1F, 0x00, 0xAA, 0x00, 0x53, 0x05, 0x03}};
constexpr CLSID kClsidTask = {0x148BD520, 0xA2AB, 0x11CE, {0xB1, 0x1F, 0x00, 0xAA, 0x00, 0x53, 0x05, 0x03}};
constexpr IID kIidTaskScheduler = {0x148BD527, 0xA2AB, 0x11CE, {0xB1, 0x1F, 0x00, 0xAA, 0x00, 0x53, 0x05, 0x03}};
constexpr IID kIidTask = {0x148BD524, 0xA2AB, 0x11CE, {0xB1, 0x1F, 0x00, 0xAA, 0x00, 0x53, 0x05, 0x03}};
constexpr IID kIidPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// The service's start is waited for this long at most.
constexpr DWORD kServiceStartWaitMs = 30000;

// A wide copy of the password, zeroed when it goes.
class WidePassword {
 public:
  explicit WidePassword(const std::string& password) : text_(winlib::AnsiToWide(password)) {}
  ~WidePassword() { SecureZeroMemory(text_.data(), text_.size() * sizeof(wchar_t)); }
  WidePassword(const WidePassword&) = delete;
  WidePassword& operator=(const WidePassword&) = delete;
  // None for an empty password.
  const wchar_t* get() const { return text_.empty() ? nullptr : text_.c_str(); }

 private:
  std::wstring text_;
};

TASK_TRIGGER ToWindowsTrigger(const TaskTrigger& from) {
  TASK_TRIGGER to{};
  // SetTrigger expects cbTriggerSize to hold the structure's own size, so it is filled before
  // anything else.
  to.cbTriggerSize = sizeof to;
  // The engine's type value is passed through unchanged, so it must already use the
  // TASK_TRIGGER_TYPE numbering.
  to.TriggerType = static_cast<TASK_TRIGGER_TYPE>(from.type);
  to.wBeginYear = from.beginYear;
  to.wBeginMonth = from.beginMonth;
  to.wBeginDay = from.beginDay;
  to.wStartHour = from.startHour;
  to.wStartMinute = from.startMinute;
  // Daily and weekly share the union's first word (the interval); weekly adds the days.
  to.Type.Weekly.WeeksInterval = from.interval;
  to.Type.Weekly.rgfDaysOfTheWeek = from.daysOfWeek;
  return to;
}

// The task's program, folder, parameters, flags, one trigger and account.
HRESULT ApplySettings(ITask& task, const TaskSettings& settings) {
  HRESULT hr = task.SetWorkingDirectory(winlib::AnsiToWide(settings.folder).c_str());
  if (SUCCEEDED(hr)) hr = task.SetParameters(winlib::AnsiToWide(settings.parameters).c_str());
  if (SUCCEEDED(hr)) hr = task.SetApplicationName(winlib::AnsiToWide(settings.program).c_str());
  if (SUCCEEDED(hr)) hr = task.SetFlags(settings.flags);
  // Every existing trigger is deleted, highest index first, so each index is still valid when its
  // turn comes: with a count of 3 the loop deletes 2, then 1, then 0.
  WORD count = 0;
  if (SUCCEEDED(hr)) hr = task.GetTriggerCount(&count);
  while (SUCCEEDED(hr) && count-- > 0) hr = task.DeleteTrigger(count);
  if (FAILED(hr)) return hr;
  WORD index = 0;
  winlib::ComPtr<ITaskTrigger> trigger;
  // The new trigger's index lands in index and is not used further; after the loop above it is the
  // task's only trigger.
  hr = task.CreateTrigger(&index, trigger.put());
  if (SUCCEEDED(hr)) {
    TASK_TRIGGER fields = ToWindowsTrigger(settings.trigger);
    hr = trigger->SetTrigger(&fields);
  }
  if (FAILED(hr)) return hr;
  // The wide copy lives only until SetAccountInformation returns and is zeroed then; an empty
  // password is passed as null.
  const WidePassword password(settings.password);
  return task.SetAccountInformation(winlib::AnsiToWide(settings.userName).c_str(), password.get());
}

class WinTaskConnection : public ITaskConnection {
 public:
  // The apartment comes first so that the scheduler is released before it is left.
  HRESULT Connect() {
    // On failure scheduler_ stays empty and Activate drops the whole connection, so no other
    // method runs on an empty pointer.
    return CoCreateInstance(kClsidTaskScheduler, nullptr, CLSCTX_INPROC_SERVER, kIidTaskScheduler,
                            scheduler_.put_void());
  }

  bool SetTargetComputer(std::string_view computer) override {
    const std::wstring name = winlib::AnsiToWide(computer);
    // An empty name becomes null, which points the scheduler back at the local computer.
    return SUCCEEDED(scheduler_->SetTargetComputer(name.empty() ? nullptr : name.c_str()));
  }

  std::string TargetComputer() override {
    LPWSTR name = nullptr;
    // A failed call or a null name gives an empty string; otherwise the name, allocated by the
    // scheduler, is converted first and freed with CoTaskMemFree after.
    if (FAILED(scheduler_->GetTargetComputer(&name)) || !name) return std::string();
    const std::string text = winlib::WideToAnsi(name);
    CoTaskMemFree(name);
    return text;
  }

  int32_t WriteTask(std::string_view name, const TaskSettings& settings) override {
    const std::wstring wide = winlib::AnsiToWide(name);
    winlib::ComPtr<ITask> task;
    // A missing task answers ERROR_FILE_NOT_FOUND as an HRESULT; only that case creates a new work
    // item, and any other failure is returned as it is.
    HRESULT hr = scheduler_->Activate(wide.c_str(), kIidTask, task.put_unknown());
    if (hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND))
      hr = scheduler_->NewWorkItem(wide.c_str(), kClsidTask, kIidTask, task.put_unknown());
    if (SUCCEEDED(hr)) hr = ApplySettings(*task.get(), settings);
    winlib::ComPtr<IPersistFile> file;
    if (SUCCEEDED(hr)) file = task.As<IPersistFile>(kIidPersistFile, &hr);
    // A null file name saves to the file the task was opened or created with; TRUE makes that file
    // its current one.
    if (SUCCEEDED(hr)) hr = file->Save(nullptr, TRUE);
    // 0 (S_OK) on success; otherwise the first failing HRESULT, its bits kept in the signed 32-bit
    // result.
    return static_cast<int32_t>(hr);
  }

  int32_t DeleteTask(std::string_view name) override {
    return static_cast<int32_t>(scheduler_->Delete(winlib::AnsiToWide(name).c_str()));
  }

 private:
  winlib::ComApartment apartment_;
  winlib::ComPtr<::ITaskScheduler> scheduler_;
};

}  // namespace

// True only when the "Schedule" service ends up running; a failure to open the service manager or
// the service gives false.
bool WinTaskScheduler::EnsureRunning() {
  winlib::unique_service manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager) return false;
  winlib::unique_service service(OpenServiceA(manager.get(), "Schedule", SERVICE_QUERY_STATUS | SERVICE_START));
  // Without start rights the service is opened for queries alone; then a stopped service cannot be
  // started, and only a running or start-pending one can give true.
  if (!service) service.reset(OpenServiceA(manager.get(), "Schedule", SERVICE_QUERY_STATUS));
  if (!service) return false;
  SERVICE_STATUS status{};
  if (!QueryServiceStatus(service.get(), &status)) return false;
  if (status.dwCurrentState == SERVICE_RUNNING) return true;
  // A start already pending is just waited for; ERROR_SERVICE_ALREADY_RUNNING counts as started.
  if (status.dwCurrentState != SERVICE_START_PENDING && !StartServiceA(service.get(), 0, nullptr) &&
      GetLastError() != ERROR_SERVICE_ALREADY_RUNNING)
    return false;
  // Polls every 100 ms for up to 30 s. The unsigned subtraction stays correct when the tick count
  // wraps between the two readings.
  const DWORD start = GetTickCount();
  while (QueryServiceStatus(service.get(), &status) && status.dwCurrentState == SERVICE_START_PENDING &&
         GetTickCount() - start < kServiceStartWaitMs)
    Sleep(100);
  // A stopped service, one still pending after the wait, or a failed query that leaves the last
  // status read all give false.
  return status.dwCurrentState == SERVICE_RUNNING;
}

std::unique_ptr<ITaskConnection> WinTaskScheduler::Activate() {
  auto connection = std::make_unique<WinTaskConnection>();
  if (FAILED(connection->Connect())) return nullptr;
  return connection;
}

// The local time to the minute; seconds and milliseconds are dropped.
LocalDateTime WinTaskScheduler::Now() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute};
}

}  // namespace pkw
