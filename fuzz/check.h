// A failed check prints what it saw and aborts, which libFuzzer reports as a crash.
#pragma once

#include <cstdio>
#include <cstdlib>

// Tests the condition once; the message arguments are evaluated on failure only, so nothing else
// may depend on their side effects. At least a format string must follow the condition. The
// do/while makes the macro one statement, usable before an else without braces.
#define VARNITZ_CHECK(condition, ...)                                                            \
    do {                                                                                         \
        if (!(condition)) {                                                                      \
            std::fprintf(stderr, "%s:%d: check failed: %s\n  ", __FILE__, __LINE__, #condition); \
            std::fprintf(stderr, __VA_ARGS__);                                                   \
            std::fprintf(stderr, "\n");                                                          \
            std::abort();                                                                        \
        }                                                                                        \
    } while (0)
