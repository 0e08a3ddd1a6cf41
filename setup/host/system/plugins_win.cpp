#include "system/plugins_win.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "log/setup_log.h"
#include "system/plugin_threads_win.h"
#include "win32/handle.h"

namespace pkw {

namespace {

using ProgressCallback = int32_t(WINAPI*)(int32_t position, const char* text);
using RunTimeExecuteFn = int32_t(WINAPI*)(std::uintptr_t window, const char* variables, const char* input,
                                          ProgressCallback callback, int32_t* data, char* buffer);

// Exit codes of the call thread: returned, or ended by a fault through its thread end. Any
// other code means the thread was ended without its end (by the overflow handler below, or by
// the system itself when no stack was left to report the overflow on).
constexpr DWORD kCallReturned = 0;
constexpr DWORD kCallFaulted = 0xFA17;
constexpr DWORD kCallEndedOnOverflow = 0xFA18;

// One plug-in call runs at a time: the callback reaches its progress through here, and the
// fault filter knows the call's thread by its id.
std::atomic<const PluginProgress*> CurrentProgress{nullptr};
std::atomic<DWORD> CallThreadId{0};
LPTOP_LEVEL_EXCEPTION_FILTER PreviousFilter = nullptr;  // the process's filter, put back after the call
// The library of the call in progress, for the end on a crash: mapped, its file cannot go.
std::atomic<HMODULE> HeldModule{nullptr};
// Set once a call thread was ended without its thread end. The loader still counts such a
// thread among the living (Wine keeps its freed thread block in the list that a library with
// thread-local data walks on its load, which then never ends; Windows may keep a lock it held),
// so no plug-in library is loaded after it.
std::atomic<bool> CallThreadLost{false};

int32_t WINAPI PluginProgressCallback(int32_t position, const char* text) {
  const PluginProgress* progress = CurrentProgress.load();
  if (!progress) return 0;
  return (*progress)(text ? std::string_view(text) : std::string_view(), position) ? 1 : 0;
}

// Reached only by what nothing inside the plug-in handled: on the call thread that ends the
// call (the thread's stack holds the plug-in's frames alone). Anywhere else (a thread a plug-in
// started, say) it goes to the filter before ours; when that does not handle it either, the
// process ends with the fault's code. The system's own handling would start its debugger,
// which may wait for an answer nobody gives or end the process with 0, as if it had succeeded.
LONG WINAPI PluginFaultFilter(EXCEPTION_POINTERS* info) {
  if (CallThreadId.load() == GetCurrentThreadId()) ExitThread(kCallFaulted);
  const LONG previous = PreviousFilter ? PreviousFilter(info) : EXCEPTION_CONTINUE_SEARCH;
  if (previous != EXCEPTION_CONTINUE_SEARCH) return previous;
  TerminateProcess(GetCurrentProcess(), info->ExceptionRecord->ExceptionCode);
  return EXCEPTION_EXECUTE_HANDLER;
}

// A stack overflow on the call thread ends the call from the first handler the system calls,
// before the setup's own overflow handler would end the process: the search of the frames would
// need more stack than is left. The thread ends itself without its detach calls, which would
// need stack too.
LONG WINAPI PluginCallOverflow(EXCEPTION_POINTERS* info) {
  if (info->ExceptionRecord->ExceptionCode == EXCEPTION_STACK_OVERFLOW && CallThreadId.load() == GetCurrentThreadId())
    TerminateThread(GetCurrentThread(), kCallEndedOnOverflow);
  return EXCEPTION_CONTINUE_SEARCH;
}

void InstallFaultFilter() {
  static const bool installed = [] {  // once, however many threads come first
    AddVectoredExceptionHandler(1, PluginCallOverflow);
    PreviousFilter = SetUnhandledExceptionFilter(PluginFaultFilter);
    return true;
  }();
  (void)installed;
}

struct CallFrame {
  RunTimeExecuteFn execute;
  std::uintptr_t window;
  const char* variables;
  const char* input;
  int32_t* data;
  char* buffer;
  int32_t result;
};

DWORD WINAPI CallThread(void* parameter) {
  auto* frame = static_cast<CallFrame*>(parameter);
  frame->result =
      frame->execute(frame->window, frame->variables, frame->input, PluginProgressCallback, frame->data, frame->buffer);
  return kCallReturned;
}

// The plug-in's output buffer and its data word in pages of their own that end where a page it
// may not touch begins: a plug-in that writes past them faults inside its call, which ends the
// call, instead of overwriting the setup's memory.
class FencedBuffer {
 public:
  explicit FencedBuffer(size_t size) {
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    const size_t page = system.dwPageSize;
    const size_t usable = (size + page - 1) / page * page;
    pages_.reset(VirtualAlloc(nullptr, usable + page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD previous = 0;
    if (!pages_ || !VirtualProtect(static_cast<char*>(pages_.get()) + usable, page, PAGE_NOACCESS, &previous)) {
      pages_.reset();
      return;
    }
    data_ = static_cast<char*>(pages_.get()) + (usable - size);
  }
  // Null when the pages could not be had.
  char* Data() const { return data_; }

 private:
  winlib::unique_pages pages_;
  char* data_ = nullptr;
};

bool IsFullPath(std::string_view path) {
  return (path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) || path.starts_with("\\\\");
}

class WinPluginLibrary : public IPluginLibrary {
 public:
  WinPluginLibrary(NewThreadWatch watch, winlib::unique_hmodule module, RunTimeExecuteFn execute)
      : watch_(std::move(watch)), module_(std::move(module)), execute_(execute) {
    HMODULE none = nullptr;
    HeldModule.compare_exchange_strong(none, module_.get());
  }
  ~WinPluginLibrary() override {
    HMODULE mine = module_.get();
    HeldModule.compare_exchange_strong(mine, nullptr);
  }

  std::optional<int32_t> Execute(std::uintptr_t window, const char* variables, const char* input,
                                 const PluginProgress& progress, int32_t* data, std::span<char> buffer) override {
    FencedBuffer word(sizeof *data);
    if (!word.Data()) return std::nullopt;
    int32_t* fencedData = data ? reinterpret_cast<int32_t*>(word.Data()) : nullptr;
    if (data) std::memcpy(fencedData, data, sizeof *data);
    // What the plug-in wrote into its word stays, as it would in place, even from a call that
    // faulted afterwards.
    const auto keepWord = [&] {
      if (data) std::memcpy(data, fencedData, sizeof *data);
    };
    if (buffer.empty()) {
      const std::optional<int32_t> result = Call(window, variables, input, progress, fencedData, nullptr);
      keepWord();
      return result;
    }
    FencedBuffer fenced(buffer.size());
    if (!fenced.Data()) return std::nullopt;
    std::copy(buffer.begin(), buffer.end(), fenced.Data());
    const std::optional<int32_t> result = Call(window, variables, input, progress, fencedData, fenced.Data());
    keepWord();
    if (result) std::copy_n(fenced.Data(), buffer.size(), buffer.begin());
    return result;
  }

 private:
  std::optional<int32_t> Call(std::uintptr_t window, const char* variables, const char* input,
                              const PluginProgress& progress, int32_t* data, char* buffer) {
    CallFrame frame{execute_, window, variables, input, data, buffer, -1};
    CurrentProgress = &progress;
    DWORD threadId = 0;
    // Created suspended so that the filter knows the thread before its first instruction.
    winlib::unique_handle thread(CreateThread(nullptr, 0, CallThread, &frame, CREATE_SUSPENDED, &threadId));
    if (!thread) {
      CurrentProgress = nullptr;
      return std::nullopt;
    }
    CallThreadId = threadId;
    ResumeThread(thread.get());
    WaitForSingleObject(thread.get(), INFINITE);
    CallThreadId = 0;
    CurrentProgress = nullptr;
    DWORD exitCode = kCallEndedOnOverflow;
    GetExitCodeThread(thread.get(), &exitCode);
    if (exitCode == kCallReturned) return frame.result;
    if (exitCode != kCallFaulted) CallThreadLost = true;
    return std::nullopt;
  }

  NewThreadWatch watch_;  // ends after the library is unloaded
  winlib::unique_hmodule module_;
  RunTimeExecuteFn execute_;
};

bool IsLoaded(HMODULE module) {
  HMODULE found = nullptr;
  return GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(module), &found) &&
         found == module;
}

}  // namespace

void UnloadPluginAfterCrash() {
  const HMODULE module = HeldModule.exchange(nullptr);
  // However often the plug-in loaded itself again, its file is free only once nothing holds it;
  // a bounded number of tries, as a library that loads itself on detach would never go.
  for (int tries = 0; module && tries < 256 && IsLoaded(module); ++tries) FreeLibrary(module);
}

std::unique_ptr<IPluginLibrary> WinPlugins::LoadPlugin(std::string_view path) {
  // A relative name would be looked for along the search path, current folder included.
  if (!IsFullPath(path)) return nullptr;
  if (CallThreadLost.load()) {
    WriteSetupLog("    Plug-in call refused: an earlier plug-in call's thread was ended without its end (its stack "
                  "ran out), after which no library can be loaded safely: " +
                  std::string(path));
    return nullptr;
  }
  InstallFaultFilter();
  const std::string file(path);
  // The threads the library starts, from its load on (its DllMain too).
  NewThreadWatch watch;
  // What the plug-in needs comes from its own folder or the system folder, never from the
  // current folder or PATH, where others may plant a library.
  winlib::unique_hmodule module(
      LoadLibraryExA(file.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32));
  // Systems without the limited search refuse the flags; the library's folder then comes first.
  if (!module && GetLastError() == ERROR_INVALID_PARAMETER)
    module.reset(LoadLibraryExA(file.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
  if (!module) return nullptr;
  auto execute =
      reinterpret_cast<RunTimeExecuteFn>(reinterpret_cast<void*>(GetProcAddress(module.get(), "RunTimeExecute")));
  if (!execute) return nullptr;
  return std::make_unique<WinPluginLibrary>(std::move(watch), std::move(module), execute);
}

}  // namespace pkw
