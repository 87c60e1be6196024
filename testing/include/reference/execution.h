// How a test program's instructions run: on the processor, or translated by QEMU user emulation,
// which runs a 32-bit x86 Linux program where the kernel cannot (scripts/x86_32.sh). Test counts
// that glibc makes slow under emulation are cut there only, and the programs say which way they ran.
#pragma once

namespace varnitz {
namespace reference {

// True for a 32-bit x86 Linux program run by QEMU user emulation: QEMU answers uname with the
// processor it emulates (i686) while the kernel's own record, /proc/sys/kernel/arch, names the
// machine (x86_64). Where that record is missing (older kernels), a 32-bit program that the kernel
// runs itself still sees x86_64, so anything else counts as emulated. False for every other build.
bool RunsUnderEmulation();

// "on the processor" or "through QEMU user emulation", for the test programs' output.
const char* ExecutionText();

}  // namespace reference
}  // namespace varnitz
