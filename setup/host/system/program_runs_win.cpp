#include "system/program_runs_win.h"

#include <windows.h>

#include <atomic>
#include <memory>
#include <utility>

#include "portable/scope_exit.h"
#include "core/program_text.h"
#include "system/run_as_win.h"
#include "system/shell_utils_win.h"
#include "win32/error.h"
#include "win32/handle.h"
#include "win32/thread.h"
#include "portable/runtime_error.h"

namespace pkw {

namespace {

// What the worker and the statement share; both hold it, so neither outlives it.
struct ProgramRunState {
  winlib::unique_handle finished;  // manual reset, set once the result is published
  std::atomic<bool> done{false};
  std::atomic<int32_t> result{0};
  DWORD starterThreadId = GetCurrentThreadId();
};

class WinProgramRun : public IProgramRun {
 public:
  explicit WinProgramRun(std::shared_ptr<ProgramRunState> state) : state_(std::move(state)) {}
  std::uintptr_t Worker() const override { return reinterpret_cast<std::uintptr_t>(state_->finished.get()); }
  bool Finished() const override { return state_->done; }
  int32_t Result() const override { return state_->result; }

 private:
  std::shared_ptr<ProgramRunState> state_;
};

// Published from the worker without a call into the starting thread: a silent run blocks there
// on the event and would never serve one. The posted message ends a wait for window messages.
void Publish(ProgramRunState& state, int32_t result) {
  state.result = result;
  state.done = true;
  SetEvent(state.finished.get());
  PostThreadMessageA(state.starterThreadId, WM_NULL, 0, 0);
}

// The 64-bit file-system view is a property of the thread: the worker switches the redirection
// off for itself when the statement does so on the main thread (64-bit mode under WOW64);
// otherwise a 32-bit setup would start System32's 64-bit programs.
[[nodiscard]] auto ThreadRedirectionOff(bool wanted) {
  using DisableFn = BOOL(WINAPI*)(PVOID*);
  using RevertFn = BOOL(WINAPI*)(PVOID);
  const HMODULE kernel = GetModuleHandleA("kernel32.dll");
  auto disable =
      reinterpret_cast<DisableFn>(reinterpret_cast<void*>(GetProcAddress(kernel, "Wow64DisableWow64FsRedirection")));
  auto revert =
      reinterpret_cast<RevertFn>(reinterpret_cast<void*>(GetProcAddress(kernel, "Wow64RevertWow64FsRedirection")));
  PVOID previous = nullptr;
  const bool off = wanted && disable && revert && disable(&previous);
  return winlib::ScopeExit([off, revert, previous] {
    if (off) revert(previous);
  });
}

class TRunApp : public winlib::Thread {
 public:
  TRunApp(std::shared_ptr<ProgramRunState> state, RunAppRequest request)
      : state_(std::move(state)), request_(std::move(request)) {}

 protected:
  void Execute() override {
    int32_t result = -1;
    const auto publish = winlib::ScopeExit([this, &result] { Publish(*state_, result); });
    const auto redirection = ThreadRedirectionOff(request_.redirectionOff);
    result = RunAndWait(request_.file, request_.parameters, request_.folder, request_.show, request_.wait);
  }

 private:
  std::shared_ptr<ProgramRunState> state_;
  RunAppRequest request_;
};

class TRunAs : public winlib::Thread {
 public:
  // One copy of the request, the password in it included; wiped when the worker ends.
  TRunAs(std::shared_ptr<ProgramRunState> state, const RunAsRequest& request)
      : state_(std::move(state)), request_(request) {}
  ~TRunAs() override { WipeText(request_.password); }

 protected:
  void Execute() override {
    int32_t result = request_.userName.empty() ? kRunAsStartFailed : kRunAsStartOther;
    const auto publish = winlib::ScopeExit([this, &result] { Publish(*state_, result); });
    const auto redirection = ThreadRedirectionOff(request_.redirectionOff);
    result = RunAsUser(request_);
  }

 private:
  std::shared_ptr<ProgramRunState> state_;
  RunAsRequest request_;
};

std::shared_ptr<ProgramRunState> NewState() {
  auto state = std::make_shared<ProgramRunState>();
  state->finished.reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  if (!state->finished) throw winlib::RuntimeError(winlib::SystemErrorText(GetLastError()));
  // The queue the worker posts its wake-up message to.
  MSG msg;
  PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
  return state;
}

template <class Worker, class Request>
std::unique_ptr<IProgramRun> Start(const Request& request) {
  auto state = NewState();
  auto worker = std::make_unique<Worker>(state, request);
  worker->Start(true);
  worker.release();  // frees itself when done
  return std::make_unique<WinProgramRun>(std::move(state));
}

}  // namespace

std::unique_ptr<IProgramRun> StartRunApp(const RunAppRequest& request) { return Start<TRunApp>(request); }

std::unique_ptr<IProgramRun> StartRunAs(const RunAsRequest& request) { return Start<TRunAs>(request); }

}  // namespace pkw
