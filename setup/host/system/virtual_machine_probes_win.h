#pragma once
// The virtual machine probes: instructions that a hypervisor handles and a real processor
// rejects with a fault. The fault is caught and answers "not inside that machine".

#include <cstdint>

namespace pkw {

enum class VirtualMachineProbe {
  Handled,  // no fault: the hypervisor took the instruction
  Faulted,  // the processor rejected it; the fault was caught and the instruction skipped
};

// Any thread may probe at any time: the fault handler is the calling thread's for the probe's
// own instruction only, and is removed again before the call returns.

// Virtual PC: the four-byte instruction 0F 3F 07 0B, invalid on every real processor.
VirtualMachineProbe RunVirtualPcProbe();

// VMware: its backdoor's "get version" call, an input from I/O port 0x5658 ('VX') with the
// magic number in EAX and command 10 in ECX. Inside VMware the instruction is handled and
// `answer` (EBX after it) is the magic number; elsewhere the privileged instruction faults,
// and `answer` is 0.
inline constexpr uint32_t kVMwareMagic = 0x564D5868;  // 'VMXh'
VirtualMachineProbe RunVMwareProbe(uint32_t& answer);

}  // namespace pkw
