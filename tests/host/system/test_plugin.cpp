// The tests' own plug-in libraries, one per kind (TEST_PLUGIN_KIND): each works out its output
// in the length call and hands the same text over in the buffer call.
//   echo   returns the variables unchanged
//   add    input NAME=VALUE: adds that variable
//   drop   input NAME: removes that variable
//   crash  faults inside the length call; input "second": inside the buffer call; input
//          "overflow N": runs out of stack in frames of N bytes inside the length call
//   slow   input N: reports progress N times, 50 ms apart, and stops when the callback answers
//          0; STEPS holds the number of reports made
//   liar   input N: claims 3 bytes, then writes N bytes of a variable set that would replace
//          A with "overwritten"
//   stray  faults on a thread of its own, which the call waits for: a crash outside the call
//          thread, which only the setup's own last line catches. Input "" writes through a
//          null pointer, "overflow N" recurses in frames of N bytes until the stack runs
//          out, "throw" lets a C++ exception out of the thread, "vanish" ends the thread
//          without its end
//   spill  writes 64 bytes through its 4-byte data word in the length call
//   startfault  runs out of stack in its DllMain, while the loader holds it and its lock
//   ender  ends the process: input "abort" calls abort(), "exit N" ExitProcess(N) inside the
//          call, "late N" leaves a thread running (the library kept loaded for it) that calls
//          ExitProcess(N) 300 ms after the call returned
//   pin    keeps its library loaded after the engine lets go: input "" pins it for the process's
//          life, "thread" leaves a thread running that holds a reference and waits for ever
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "portable/string_list.h"

namespace {

using ProgressCallback = int32_t(WINAPI*)(int32_t position, const char* text);

enum class Kind { Echo, Add, Drop, Crash, Slow, Liar, Stray, Spill, Startfault, Ender, Pin };
constexpr Kind kKind = Kind::TEST_PLUGIN_KIND;

std::string Output;  // kept from the length call for the buffer call

void Fault() {
  volatile int* nowhere = nullptr;
  *nowhere = 1;
}

// Frames of the given size until the stack runs out; each frame keeps its buffer and uses it
// after the call, so the recursion stays a recursion. Frames past a page are probed page by
// page, which leaves the system room to report the overflow.
int Deeper(int depth, int size) {
  volatile char* frame = static_cast<volatile char*>(__builtin_alloca(size));
  frame[0] = static_cast<char>(depth);
  frame[size - 1] = frame[0];
  if (depth < 0) return 0;  // never: the depth only grows
  return Deeper(depth + 1, size) + frame[size - 1];
}

// Input "overflow N": frames of N bytes; 0 for any other input.
int OverflowFrameSize(const std::string& input) {
  return input.rfind("overflow ", 0) == 0 ? std::atoi(input.c_str() + 9) : 0;
}

DWORD WINAPI FaultingThread(void* how) {
  const std::string kind(static_cast<const char*>(how));
  if (const int size = OverflowFrameSize(kind)) return static_cast<DWORD>(Deeper(0, size));
  if (kind == "throw") throw std::runtime_error("thrown on the plug-in's own thread");
  // As the system ends a thread with no stack left to report its overflow on.
  if (kind == "vanish") TerminateThread(GetCurrentThread(), 1);
  Fault();
  return 0;
}

// Another reference to this library (pinned: for the process's life), so that it stays loaded
// when the engine frees it.
void KeepThisLibrary(bool pin) {
  HMODULE self = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | (pin ? GET_MODULE_HANDLE_EX_FLAG_PIN : 0),
                     reinterpret_cast<LPCSTR>(&KeepThisLibrary), &self);
}

DWORD WINAPI LateExit(void* code) {
  Sleep(300);
  ExitProcess(static_cast<UINT>(reinterpret_cast<std::uintptr_t>(code)));
}

DWORD WINAPI WaitForEver(void*) {
  Sleep(INFINITE);
  return 0;
}

void StartThread(LPTHREAD_START_ROUTINE entry, void* parameter) {
  if (HANDLE thread = CreateThread(nullptr, 0, entry, parameter, 0, nullptr)) CloseHandle(thread);
}

void EndTheProcess(const std::string& how) {
  if (how == "abort") std::abort();
  if (how.rfind("exit ", 0) == 0) ExitProcess(static_cast<UINT>(std::atoi(how.c_str() + 5)));
  if (how.rfind("late ", 0) == 0) {
    KeepThisLibrary(false);
    StartThread(LateExit, reinterpret_cast<void*>(static_cast<std::uintptr_t>(std::atoi(how.c_str() + 5))));
  }
}

std::string Work(const char* variables, const char* input, ProgressCallback progress) {
  winlib::TStringList pairs;
  pairs.SetCommaText(variables);
  const std::string in(input);
  if constexpr (kKind == Kind::Add) {
    const size_t equals = in.find('=');
    pairs.Add(in.substr(0, equals));
    pairs.Add(equals == std::string::npos ? std::string() : in.substr(equals + 1));
  } else if constexpr (kKind == Kind::Drop) {
    for (int k = 0; k + 1 < pairs.Count(); k += 2) {
      if (pairs[k] != in) continue;
      pairs.Delete(k);
      pairs.Delete(k);
      break;
    }
  } else if constexpr (kKind == Kind::Crash) {
    if (const int size = OverflowFrameSize(in)) Deeper(0, size);
    if (in != "second") Fault();
  } else if constexpr (kKind == Kind::Stray) {
    if (HANDLE thread = CreateThread(nullptr, 0, FaultingThread, const_cast<char*>(input), 0, nullptr)) {
      WaitForSingleObject(thread, INFINITE);
      CloseHandle(thread);
    }
  } else if constexpr (kKind == Kind::Ender) {
    EndTheProcess(in);
  } else if constexpr (kKind == Kind::Pin) {
    KeepThisLibrary(in.empty());
    if (in == "thread") StartThread(WaitForEver, nullptr);
  } else if constexpr (kKind == Kind::Slow) {
    const int steps = std::atoi(input);
    int made = 0;
    while (made < steps) {
      ++made;
      if (!progress(made * 100 / steps, "slow step")) break;
      Sleep(50);
    }
    pairs.Add("STEPS");
    pairs.Add(std::to_string(made));
  }
  return pairs.CommaText();
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void*) {
  if constexpr (kKind == Kind::Startfault) {
    if (reason == DLL_PROCESS_ATTACH) Deeper(0, 512);
  }
  return TRUE;
}

extern "C" __declspec(dllexport) int32_t WINAPI RunTimeExecute(std::uintptr_t, const char* variables, const char* input,
                                                               ProgressCallback progress, int32_t* data, char* buffer) {
  if (!buffer) {
    if constexpr (kKind == Kind::Spill) std::memset(data, 0x5A, 64);
    Output = Work(variables, input, progress);
    ++*data;
    return kKind == Kind::Liar ? 3 : static_cast<int32_t>(Output.size());
  }
  if (kKind == Kind::Crash) Fault();
  if constexpr (kKind == Kind::Liar) {
    std::string lie = "A,overwritten,B,";
    const int size = std::atoi(input);
    lie.resize(size > 20 ? static_cast<size_t>(size) : 20, 'x');
    std::memcpy(buffer, lie.c_str(), lie.size() + 1);
    return 3;
  }
  std::memcpy(buffer, Output.c_str(), Output.size() + 1);
  return static_cast<int32_t>(Output.size());
}
