#pragma once
// The Virtual PC probe: a four-byte instruction that Virtual PC's hypervisor handles and every
// processor rejects as invalid. Its fault is caught and answers "not inside Virtual PC".

namespace pkw {

enum class VirtualPcProbe {
  Handled,  // no fault: the hypervisor took the instruction
  Faulted,  // the processor rejected it; the fault was caught and the instruction skipped
};

// Runs the instruction once on the calling thread. Any thread may probe at any time: the fault
// handler is the calling thread's for the instruction's own address only, and is removed again
// before the call returns.
VirtualPcProbe RunVirtualPcProbe();

}  // namespace pkw
