// Window messages to the program with a timeout, and the keyboard and mouse as the system would
// deliver them.
#include "dorvel.h"

#include <gtest/gtest.h>

namespace e2e {
namespace {

// Wine answers some messages (WM_GETFONT) across processes with 0 and no error: only an error
// means that the message was not answered.
template <typename SendTimeout>
LRESULT SendWithTimeout(SendTimeout send, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT timeoutMs) {
    DWORD_PTR result = 0;
    // Cleared first because a 0 from the call counts as a failure only with an error set; a stale
    // error code would turn an answered message into a reported failure.
    SetLastError(0);
    if (!send(hwnd, message, wParam, lParam, SMTO_NORMAL, timeoutMs, &result) && GetLastError() != 0) {
        ADD_FAILURE() << "message 0x" << std::hex << message << " to window " << hwnd << " was not answered";
        return 0;
    }
    return static_cast<LRESULT>(result);
}

}  // namespace

LRESULT Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT timeoutMs) {
    return SendWithTimeout(SendMessageTimeoutA, hwnd, message, wParam, lParam, timeoutMs);
}

// Text travels through this wide variant, so the conversion to and from 1251 is done here
// explicitly and does not depend on the test process's ANSI code page.
LRESULT SendW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT timeoutMs) {
    return SendWithTimeout(SendMessageTimeoutW, hwnd, message, wParam, lParam, timeoutMs);
}

void Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!PostMessageA(hwnd, message, wParam, lParam)) {
        ADD_FAILURE() << "cannot post message 0x" << std::hex << message << " to window " << hwnd;
    }
}

std::wstring Wide(const std::string& text) {
    // A length of 0 is an error for MultiByteToWideChar, so empty text never reaches it.
    if (text.empty()) return std::wstring();
    const int length = static_cast<int>(text.size());
    // The first call only measures. The explicit length leaves the terminator out of the count, so
    // the string gets exactly the converted characters.
    std::wstring wide(static_cast<size_t>(MultiByteToWideChar(1251, 0, text.data(), length, nullptr, 0)), L'\0');
    MultiByteToWideChar(1251, 0, text.data(), length, &wide[0], static_cast<int>(wide.size()));
    return wide;
}

std::string Narrow(const std::wstring& wide) {
    if (wide.empty()) return std::string();
    const int length = static_cast<int>(wide.size());
    std::string text(
        static_cast<size_t>(WideCharToMultiByte(1251, 0, wide.data(), length, nullptr, 0, nullptr, nullptr)), '\0');
    WideCharToMultiByte(1251, 0, wide.data(), length, &text[0], static_cast<int>(text.size()), nullptr, nullptr);
    return text;
}

std::string Text(HWND hwnd, UINT timeoutMs) {
    if (!hwnd) return "<no control>";
    const LRESULT length = SendW(hwnd, WM_GETTEXTLENGTH, 0, 0, timeoutMs);
    // WM_GETTEXT counts the terminator in the size it is given but not in what it returns: for
    // "100" the length is 3, the buffer 4 and the copied count 3, to which the text is then cut.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const LRESULT copied = SendW(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]), timeoutMs);
    text.resize(static_cast<size_t>(copied));
    return Narrow(text);
}

std::string Text(const Dorvel& app, FieldId field) { return Text(app.fields[field]); }

int TextLimit(HWND edit) { return static_cast<int>(Send(edit, EM_GETLIMITTEXT, 0, 0)); }

void SetText(HWND hwnd, const std::string& text, UINT timeoutMs) {
    const std::wstring wide = Wide(text);
    SendW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()), timeoutMs);
}

std::string ClassOf(HWND hwnd) {
    char name[256] = "";
    GetClassNameA(hwnd, name, sizeof name);
    return name;
}

RECT ClientRectIn(HWND child, HWND parent) {
    RECT r{};
    GetWindowRect(child, &r);
    // A null source window means screen coordinates; the rectangle is converted as two points, its
    // top left and bottom right corners.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// A SendMessage is answered before the posted messages ahead of it are handled, so it proves
// nothing by itself. Instead a flag of an edit field is set directly and then cleared by a posted
// message: once it reads cleared, everything posted before has been handled. Two rounds, since a
// posted key press makes TranslateMessage post its character behind the first round's message.
void Sync(const Dorvel& app) {
    HWND edit = app.fields[VoltageField];
    if (!edit) return;
    for (int round = 0; round < 2; ++round) {
        Send(edit, EM_SETMODIFY, TRUE, 0);
        Post(edit, EM_SETMODIFY, FALSE, 0);
        const DWORD started = GetTickCount();
        while (Send(edit, EM_GETMODIFY, 0, 0)) {
            // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to
            // 0x10 is 32 ms.
            if (GetTickCount() - started > HangLimitMs()) {
                ADD_FAILURE() << "the program did not handle its posted messages within " << HangLimitMs() / 1000
                              << " s";
                return;
            }
            Sleep(1);
        }
    }
}

// Returns false without a test failure when the time runs out, so the caller decides what that
// means; only a missing probe is reported here.
bool WaitForPosted(Dorvel& app, DWORD timeoutMs) {
    static const UINT mark = RegisterWindowMessageA(kProbeMarkMessage);
    if (!app.probe || !app.probeMarked) {
        ADD_FAILURE() << "the probe is not hooked into this program";
        return false;
    }
    const LONG serial = app.probe->marked + 1;
    Post(app.main, mark, static_cast<WPARAM>(serial), 0);
    const DWORD started = GetTickCount();
    // The counter decides, not the event: a wake-up without the expected serial just waits again,
    // for the time that is left. Checking waited against timeoutMs first keeps the unsigned
    // subtraction from wrapping.
    while (app.probe->marked != serial) {
        const DWORD waited = GetTickCount() - started;
        if (waited >= timeoutMs || WaitForSingleObject(app.probeMarked, timeoutMs - waited) == WAIT_FAILED)
            return false;
    }
    return true;
}

void Click(const Dorvel& app, HWND hwnd, int x, int y) {
    const LPARAM at = MAKELPARAM(x, y);
    Post(hwnd, WM_MOUSEMOVE, 0, at);
    Post(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    Post(hwnd, WM_LBUTTONUP, 0, at);
    Sync(app);
}

void ClickField(const Dorvel& app, FieldId field) {
    HWND hwnd = app.fields[field];
    RECT r{};
    GetClientRect(hwnd, &r);
    // The click gives the field the focus near its right edge; End then puts the caret behind the
    // last character whatever the text's length, so typing appends.
    Click(app, hwnd, r.right - 2, r.bottom / 2);
    Key(app, hwnd, VK_END);
}

void Type(const Dorvel& app, HWND hwnd, const std::string& text) {
    // Each character is a message of its own, so the field passes through every intermediate text:
    // "12" is first "1", then "12". SetText writes it in one step.
    for (wchar_t c : Wide(text)) {
        if (!PostMessageW(hwnd, WM_CHAR, c, 1)) ADD_FAILURE() << "cannot post a character to window " << hwnd;
    }
    Sync(app);
}

void TypeInto(const Dorvel& app, FieldId field, const std::string& text) { Type(app, app.fields[field], text); }

void Key(const Dorvel& app, HWND hwnd, UINT virtualKey) {
    // The scan code belongs in bits 16 to 23, above the repeat count of 1. Bits 30 and 31 mark the
    // release of a key that was down: scan code 8 gives 0x00080001 for the press and 0xC0080001
    // for the release.
    const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC)) << 16;
    Post(hwnd, WM_KEYDOWN, virtualKey, 1 | scan);
    Post(hwnd, WM_KEYUP, virtualKey, 1 | scan | 0xC0000000);
    Sync(app);
}

void SelectAll(const Dorvel& app, FieldId field) { Send(app.fields[field], EM_SETSEL, 0, -1); }

void ReplaceText(const Dorvel& app, FieldId field, const std::string& text) {
    SelectAll(app, field);
    // The first character taken replaces the selection. Empty text would post nothing and leave
    // the old text standing, so a backspace deletes the selection instead.
    TypeInto(app, field, text.empty() ? std::string("\b") : text);
}

}  // namespace e2e
