/*
 * Compares the machine that uname names with the architecture the kernel records, and puts the
 * answer into words for test output.
 */
#include "reference/execution.h"

#if defined(__linux__) && defined(__i386__)
#include <cstdio>
#include <cstring>

#include <sys/utsname.h>
#endif

namespace varnitz {
namespace reference {

bool RunsUnderEmulation() {
#if defined(__linux__) && defined(__i386__)
    struct utsname name;
    if (uname(&name) != 0) return false;
    char arch[sizeof name.machine] = "";
    if (std::FILE* file = std::fopen("/proc/sys/kernel/arch", "r")) {
        if (std::fgets(arch, sizeof arch, file)) arch[std::strcspn(arch, "\n")] = '\0';
        std::fclose(file);
    }
    // An unreadable or empty record leaves arch empty, so x86_64 is compared instead: i686 then
    // counts as emulated.
    return std::strcmp(name.machine, arch[0] ? arch : "x86_64") != 0;
#else
    return false;
#endif
}

const char* ExecutionText() { return RunsUnderEmulation() ? "through QEMU user emulation" : "on the processor"; }

}  // namespace reference
}  // namespace varnitz
