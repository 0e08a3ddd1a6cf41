#include "system/virtual_machine_probes_win.h"

#include <windows.h>

#include <cstdint>

#include "portable/scope_exit.h"

// Each probe's instruction at its own label, so that the fault handler can tell its fault from
// any other; the handler resumes at the instruction after it.

// Virtual PC's instruction, then "ret".
extern "C" __attribute__((naked, noinline)) void PkwVirtualPcInstruction() {
  asm volatile("pkw_virtual_pc_instruction:\n"
               "  .byte 0x0f, 0x3f, 0x07, 0x0b\n"
               "  ret\n");
}
extern "C" const unsigned char kVirtualPcInstruction[] asm("pkw_virtual_pc_instruction");

// VMware's backdoor call; returns what EBX holds after it. EBX (saved, as the calling
// convention asks) starts as 0, so a skipped instruction leaves no magic number in it.
extern "C" __attribute__((naked, noinline)) uint32_t PkwVMwareBackdoor() {
#if defined(__x86_64__)
  asm volatile("  push %rbx\n"
               "  mov $0x564D5868, %eax\n"  // kVMwareMagic
               "  xor %ebx, %ebx\n"
               "  mov $10, %ecx\n"      // get version
               "  mov $0x5658, %edx\n"  // 'VX'
               "pkw_vmware_instruction:\n"
               "  inl %dx, %eax\n"
               "  mov %ebx, %eax\n"
               "  pop %rbx\n"
               "  ret\n");
#else
  asm volatile("  push %ebx\n"
               "  mov $0x564D5868, %eax\n"
               "  xor %ebx, %ebx\n"
               "  mov $10, %ecx\n"
               "  mov $0x5658, %edx\n"
               "pkw_vmware_instruction:\n"
               "  inl %dx, %eax\n"
               "  mov %ebx, %eax\n"
               "  pop %ebx\n"
               "  ret\n");
#endif
}
extern "C" const unsigned char kVMwareInstruction[] asm("pkw_vmware_instruction");

namespace pkw {

namespace {

// The instruction a probe runs, the fault it gives on a real processor and its length.
struct ProbeInstruction {
  const void* address;
  DWORD fault;
  int length;
};

constexpr ProbeInstruction kVirtualPc{kVirtualPcInstruction, EXCEPTION_ILLEGAL_INSTRUCTION, 4};
constexpr ProbeInstruction kVMware{kVMwareInstruction, EXCEPTION_PRIV_INSTRUCTION, 1};  // "in eax, dx": ED

// The calling thread's probe while it runs, and whether its instruction faulted; each thread
// probes only its own.
thread_local const ProbeInstruction* armed = nullptr;
thread_local bool probeFaulted = false;

LONG CALLBACK SkipProbeInstruction(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD* record = info->ExceptionRecord;
  const ProbeInstruction* probe = armed;
  if (!probe || record->ExceptionCode != probe->fault || record->ExceptionAddress != probe->address)
    return EXCEPTION_CONTINUE_SEARCH;
#if defined(__x86_64__)
  info->ContextRecord->Rip += static_cast<DWORD64>(probe->length);
#else
  info->ContextRecord->Eip += static_cast<DWORD>(probe->length);
#endif
  probeFaulted = true;
  return EXCEPTION_CONTINUE_EXECUTION;
}

// Runs the probe's instruction through `run` with the handler in place; true when it faulted.
// Without the handler the fault would end the program: no probe then, which counts as a fault.
template <class Run>
bool FaultsUnderHandler(const ProbeInstruction& probe, Run run) {
  probeFaulted = false;
  void* handler = AddVectoredExceptionHandler(1, SkipProbeInstruction);
  if (!handler) return true;
  armed = &probe;
  const auto disarm = winlib::ScopeExit([handler] {
    armed = nullptr;
    RemoveVectoredExceptionHandler(handler);
  });
  run();
  return probeFaulted;
}

}  // namespace

VirtualMachineProbe RunVirtualPcProbe() {
  return FaultsUnderHandler(kVirtualPc, [] { PkwVirtualPcInstruction(); }) ? VirtualMachineProbe::Faulted
                                                                           : VirtualMachineProbe::Handled;
}

VirtualMachineProbe RunVMwareProbe(uint32_t& answer) {
  answer = 0;
  return FaultsUnderHandler(kVMware, [&answer] { answer = PkwVMwareBackdoor(); }) ? VirtualMachineProbe::Faulted
                                                                                  : VirtualMachineProbe::Handled;
}

}  // namespace pkw
