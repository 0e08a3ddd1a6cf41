#include "system/virtual_pc_probe_win.h"

#include <windows.h>

#include "portable/scope_exit.h"

// The instruction at its own label, so that the fault handler can tell its fault from any
// other; "ret" follows, where the handler resumes.
extern "C" __attribute__((naked, noinline)) void PkwVirtualPcInstruction() {
  asm volatile("pkw_virtual_pc_instruction:\n"
               "  .byte 0x0f, 0x3f, 0x07, 0x0b\n"
               "  ret\n");
}
extern "C" const unsigned char kVirtualPcInstruction[] asm("pkw_virtual_pc_instruction");

namespace pkw {

namespace {

constexpr int kInstructionBytes = 4;

// Set by the handler on the thread that faulted; each thread probes only its own.
thread_local bool probeFaulted = false;

LONG CALLBACK SkipProbeInstruction(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD* record = info->ExceptionRecord;
  if (record->ExceptionCode != EXCEPTION_ILLEGAL_INSTRUCTION || record->ExceptionAddress != kVirtualPcInstruction)
    return EXCEPTION_CONTINUE_SEARCH;
#if defined(__x86_64__)
  info->ContextRecord->Rip += kInstructionBytes;
#else
  info->ContextRecord->Eip += kInstructionBytes;
#endif
  probeFaulted = true;
  return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

VirtualPcProbe RunVirtualPcProbe() {
  probeFaulted = false;
  void* handler = AddVectoredExceptionHandler(1, SkipProbeInstruction);
  // Without the handler the fault would end the program: no probe then.
  if (!handler) return VirtualPcProbe::Faulted;
  const auto remove = winlib::ScopeExit([handler] { RemoveVectoredExceptionHandler(handler); });
  PkwVirtualPcInstruction();
  return probeFaulted ? VirtualPcProbe::Faulted : VirtualPcProbe::Handled;
}

}  // namespace pkw
