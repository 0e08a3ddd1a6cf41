#include "system/plugins_win.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "win32/handle.h"

namespace pkw {

namespace {

using ProgressCallback = int32_t(WINAPI*)(int32_t position, const char* text);
using RunTimeExecuteFn = int32_t(WINAPI*)(std::uintptr_t window, const char* variables, const char* input,
                                          ProgressCallback callback, int32_t* data, char* buffer);

// Exit codes of the call thread.
constexpr DWORD kCallReturned = 0;
constexpr DWORD kCallFaulted = 1;

// One plug-in call runs at a time: the callback reaches its progress through here, and the
// fault filter knows the call's thread by its id.
std::atomic<const PluginProgress*> CurrentProgress{nullptr};
std::atomic<DWORD> CallThreadId{0};
LPTOP_LEVEL_EXCEPTION_FILTER PreviousFilter = nullptr;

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

void InstallFaultFilter() {
  static const bool installed = [] {  // once, however many threads come first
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

// The plug-in's output buffer in pages of its own that end where a page it may not touch
// begins: a plug-in that writes past the buffer faults inside its call, which ends the call,
// instead of overwriting the setup's memory.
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
  WinPluginLibrary(winlib::unique_hmodule module, RunTimeExecuteFn execute)
      : module_(std::move(module)), execute_(execute) {}

  std::optional<int32_t> Execute(std::uintptr_t window, const char* variables, const char* input,
                                 const PluginProgress& progress, int32_t* data, std::span<char> buffer) override {
    if (buffer.empty()) return Call(window, variables, input, progress, data, nullptr);
    FencedBuffer fenced(buffer.size());
    if (!fenced.Data()) return std::nullopt;
    std::copy(buffer.begin(), buffer.end(), fenced.Data());
    const std::optional<int32_t> result = Call(window, variables, input, progress, data, fenced.Data());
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
    DWORD exitCode = kCallFaulted;
    if (!GetExitCodeThread(thread.get(), &exitCode) || exitCode != kCallReturned) return std::nullopt;
    return frame.result;
  }

  winlib::unique_hmodule module_;
  RunTimeExecuteFn execute_;
};

}  // namespace

std::unique_ptr<IPluginLibrary> WinPlugins::LoadPlugin(std::string_view path) {
  // A relative name would be looked for along the search path, current folder included.
  if (!IsFullPath(path)) return nullptr;
  InstallFaultFilter();
  const std::string file(path);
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
  return std::make_unique<WinPluginLibrary>(std::move(module), execute);
}

}  // namespace pkw
