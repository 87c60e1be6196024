// What the long runs share: a clock, a fixed random sequence, and the driver's own account of what
// an edit control holds after the keys typed into it.
#pragma once

#include <windows.h>

#include <string>

namespace e2e {

inline double NowMs() {
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return 1000.0 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// A fixed sequence: a failure comes back the same in the next run.
struct Random {
    UINT32 state;
    int Below(int n) {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>((state >> 8) % static_cast<UINT32>(n));
    }
};

// What an edit control holds after the keys typed into it: the driver's own account, to see that
// no key is lost, doubled or refused where it should be taken, and that nothing else writes there.
struct EditModel {
    std::string text;
    size_t caret;
    bool digitsOnly;
};

enum KeyKind { Character, Backspace, Delete, Home, Left, End };

inline void Apply(EditModel& edit, KeyKind kind, char c) {
    switch (kind) {
        case Character:
            if (edit.digitsOnly && (c < '0' || c > '9')) return;
            edit.text.insert(edit.caret++, 1, c);
            return;
        case Backspace:
            if (edit.caret > 0) edit.text.erase(--edit.caret, 1);
            return;
        case Delete:
            if (edit.caret < edit.text.size()) edit.text.erase(edit.caret, 1);
            return;
        case Home: edit.caret = 0; return;
        case Left: edit.caret -= edit.caret > 0 ? 1 : 0; return;
        case End: edit.caret = edit.text.size(); return;
    }
}

}  // namespace e2e
