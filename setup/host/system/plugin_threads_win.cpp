#include "system/plugin_threads_win.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

namespace pkw {

namespace {

// The process's own end ends its threads without their thread end too, the watch's among them:
// a thread lost while no plug-in is loaded is reported only after this long, which the
// process's end does not outlast.
constexpr DWORD kSettleMs = 250;
constexpr int kMaxWatched = MAXIMUM_WAIT_OBJECTS - 1;  // one wait slot for the change event
constexpr ULONG kThreadStartAddress = 9;               // ThreadQuerySetWin32StartAddress

struct Watched {
  HANDLE thread;
  DWORD id;
  bool finished;  // passed through its thread end
};

using QueryThreadFn = LONG(NTAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);

// Process-wide: the watch covers every plug-in thread of the process, and the fault filter and
// the watcher thread that read it take no context.
CRITICAL_SECTION Lock;
Watched Threads[kMaxWatched];
int Count = 0;
HANDLE Changed = nullptr;
std::atomic<bool> Started{false};
std::atomic<int> Loaded{0};  // plug-in libraries loaded now
void (*Lost)(std::string_view) = nullptr;
QueryThreadFn QueryThread = nullptr;
uintptr_t ImageStart = 0, ImageEnd = 0;

bool StartsInOwnCode() {
  void* start = nullptr;
  if (!QueryThread || QueryThread(GetCurrentThread(), kThreadStartAddress, &start, sizeof start, nullptr) != 0)
    return true;
  const auto address = reinterpret_cast<uintptr_t>(start);
  return address >= ImageStart && address < ImageEnd;
}

void WatchThisThread() {
  if (StartsInOwnCode()) return;
  HANDLE self = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self,
                       SYNCHRONIZE | THREAD_QUERY_LIMITED_INFORMATION, FALSE, 0))
    return;
  EnterCriticalSection(&Lock);
  if (Count < kMaxWatched) {
    Threads[Count++] = {self, GetCurrentThreadId(), false};
    self = nullptr;
  }
  LeaveCriticalSection(&Lock);
  if (self) CloseHandle(self);
  SetEvent(Changed);
}

void MarkThisThreadFinished() {
  const DWORD id = GetCurrentThreadId();
  EnterCriticalSection(&Lock);
  for (int k = 0; k < Count; ++k)
    if (Threads[k].id == id) Threads[k].finished = true;
  LeaveCriticalSection(&Lock);
}

// The loader calls it on every thread's start and end, before the entry function and after it.
void NTAPI OnThreadStartAndEnd(PVOID, DWORD reason, PVOID) {
  if (!Started.load()) return;
  if (reason == DLL_THREAD_ATTACH && Loaded.load() > 0) WatchThisThread();
  if (reason == DLL_THREAD_DETACH) MarkThisThreadFinished();
}

[[noreturn]] void ReportLost(const Watched& thread) {
  DWORD code = 0;
  GetExitCodeThread(thread.thread, &code);
  Lost("a plug-in's thread " + std::to_string(thread.id) + " was ended without finishing (exit code " +
       std::to_string(code) + ")");
  for (;;) Sleep(INFINITE);  // the report ends the process
}

// The watched thread whose handle is given: taken off the list when it finished, else left on it
// for the report. False when it is not watched or finished.
bool EndedUnfinished(HANDLE thread, Watched& found) {
  bool unfinished = false;
  EnterCriticalSection(&Lock);
  for (int k = 0; k < Count; ++k) {
    if (Threads[k].thread != thread) continue;
    found = Threads[k];
    unfinished = !found.finished;
    if (!unfinished) Threads[k] = Threads[--Count];
    break;
  }
  LeaveCriticalSection(&Lock);
  if (!unfinished && found.thread) CloseHandle(found.thread);
  return unfinished;
}

DWORD WINAPI WatchThreads(void*) {
  for (;;) {
    HANDLE handles[MAXIMUM_WAIT_OBJECTS] = {Changed};
    EnterCriticalSection(&Lock);
    for (int k = 0; k < Count; ++k) handles[k + 1] = Threads[k].thread;
    const DWORD count = static_cast<DWORD>(Count) + 1;
    LeaveCriticalSection(&Lock);
    const DWORD which = WaitForMultipleObjects(count, handles, FALSE, INFINITE);
    if (which == WAIT_FAILED) Sleep(kSettleMs);
    if (which <= WAIT_OBJECT_0 || which >= WAIT_OBJECT_0 + count) continue;
    Watched gone{};
    if (!EndedUnfinished(handles[which - WAIT_OBJECT_0], gone)) continue;
    // With no plug-in loaded the process may be ending, which ends its threads the same way.
    if (Loaded.load() == 0) Sleep(kSettleMs);
    ReportLost(gone);
  }
}

// At a library's unload: a thread of its that ended unfinished meanwhile is reported before the
// setup goes on, whether or not the watch's thread has come to it yet.
void ReportLostThreads() {
  if (!Started.load()) return;
  Watched lost{};
  EnterCriticalSection(&Lock);
  for (int k = 0; k < Count && !lost.thread; ++k)
    if (!Threads[k].finished && WaitForSingleObject(Threads[k].thread, 0) == WAIT_OBJECT_0) lost = Threads[k];
  LeaveCriticalSection(&Lock);
  if (lost.thread) ReportLost(lost);
}

}  // namespace

extern "C" {
__attribute__((section(".CRT$XLP"), used)) const PIMAGE_TLS_CALLBACK pkwWatchThreadStartAndEnd = OnThreadStartAndEnd;
}

void WatchPluginThreads(void (*lost)(std::string_view reason)) {
  if (Started.load()) return;
  const auto image = reinterpret_cast<const unsigned char*>(GetModuleHandleA(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
  ImageStart = reinterpret_cast<uintptr_t>(image);
  ImageEnd = ImageStart + nt->OptionalHeader.SizeOfImage;
  QueryThread = reinterpret_cast<QueryThreadFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationThread")));
  InitializeCriticalSection(&Lock);
  Changed = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  Lost = lost;
  if (!Changed || !QueryThread) return;
  HANDLE watcher = CreateThread(nullptr, 0, WatchThreads, nullptr, 0, nullptr);
  if (!watcher) return;
  CloseHandle(watcher);
  Started = true;
}

NewThreadWatch::NewThreadWatch() { ++Loaded; }
NewThreadWatch::~NewThreadWatch() {
  if (!on_) return;
  ReportLostThreads();
  --Loaded;
}
NewThreadWatch::NewThreadWatch(NewThreadWatch&& other) noexcept : on_(std::exchange(other.on_, false)) {}

}  // namespace pkw
