// The clipboard, the keyboard focus and the material list, opened and picked from with the mouse.
#include "dorvel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace e2e {
namespace {

HWND gClipboardOwner;

LRESULT CALLBACK ClipboardOwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

HWND ClipboardOwner() {
    if (!gClipboardOwner) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = ClipboardOwnerProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "VarnitzE2eClipboardOwner";
        RegisterClassA(&wc);
        gClipboardOwner =
            CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    }
    return gClipboardOwner;
}

// The program's edit control holds the clipboard open while it pastes: tried again until it lets go.
bool OpenClipboardRetrying(HWND owner) {
    const DWORD started = GetTickCount();
    while (!OpenClipboard(owner)) {
        if (GetTickCount() - started >= HangLimitMs()) return false;
        Sleep(1);
    }
    return true;
}

struct FindList {
    HWND found;
};

BOOL CALLBACK FindDroppedListChild(HWND hwnd, LPARAM param) {
    if (ClassOf(hwnd) == "ComboLBox" && IsWindowVisible(hwnd)) {
        reinterpret_cast<FindList*>(param)->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK FindDroppedList(HWND hwnd, LPARAM param) {
    if (!FindDroppedListChild(hwnd, param)) return FALSE;
    EnumChildWindows(hwnd, FindDroppedListChild, param);
    return reinterpret_cast<FindList*>(param)->found == nullptr;
}

}  // namespace

bool SetClipboardText(const std::string& text) { return SetClipboardWide(Wide(text)); }

// The system makes the single-byte forms from it, each in its reader's code page.
bool SetClipboardWide(const std::wstring& text) {
    HWND owner = ClipboardOwner();
    if (!OpenClipboardRetrying(owner)) return false;
    EmptyClipboard();
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    bool done = false;
    if (memory) {
        std::memcpy(GlobalLock(memory), text.c_str(), bytes);
        GlobalUnlock(memory);
        done = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
        if (!done) GlobalFree(memory);
    }
    CloseClipboard();
    return done;
}

std::string ClipboardText() {
    if (!OpenClipboardRetrying(ClipboardOwner())) return "<clipboard busy>";
    std::string text = "<no text>";
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const wchar_t* p = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = Narrow(p);
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

// Ctrl+V, as TranslateMessage gives it to the field: the control character 0x16.
void Paste(const Dorvel& app, FieldId field, const std::string& text) {
    if (!SetClipboardText(text)) ADD_FAILURE() << "cannot set the clipboard";
    SelectAll(app, field);
    TypeInto(app, field, "\x16");
}

HWND FocusOf(const Dorvel& app) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(app.process.dwThreadId, &info)) return nullptr;
    return info.hwndFocus;
}

std::string ListEntry(HWND list, int index) {
    const LRESULT length = SendW(list, CB_GETLBTEXTLEN, index, 0);
    if (length == CB_ERR) return "<no entry>";
    std::wstring wide(static_cast<size_t>(length) + 1, L'\0');
    wide.resize(static_cast<size_t>(SendW(list, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(&wide[0]))));
    return Narrow(wide);
}

int ListSelection(const Dorvel& app) { return static_cast<int>(Send(app.fields[MaterialList], CB_GETCURSEL, 0, 0)); }

// The opened list is a window of its own, not reachable through the closed list's messages
// across processes: it is looked for among the program's windows.
HWND DroppedList(const Dorvel& app) {
    FindList find{nullptr};
    EnumThreadWindows(app.process.dwThreadId, FindDroppedList, reinterpret_cast<LPARAM>(&find));
    if (!find.found) EnumChildWindows(app.fields[MaterialList], FindDroppedListChild, reinterpret_cast<LPARAM>(&find));
    return find.found;
}

namespace {

// The opened list shows its selected entry in the highlight colour once it is drawn.
bool ShowsHighlightedEntry(HWND dropped) {
    RECT client{};
    GetClientRect(dropped, &client);
    POINT origin{0, 0};
    ClientToScreen(dropped, &origin);
    const Capture shot = CaptureScreen({origin.x, origin.y, origin.x + client.right, origin.y + client.bottom});
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    const DWORD rgb = (DWORD{GetRValue(highlight)} << 16) | (DWORD{GetGValue(highlight)} << 8) | GetBValue(highlight);
    for (DWORD pixel : shot.pixels) {
        if (pixel == rgb) return true;
    }
    return false;
}

}  // namespace

HWND OpenListByClick(const Dorvel& app) {
    // Once the list was not drawn, the same exe is not waited for again in this run: every later
    // wait would end at the hang limit too.
    static bool neverDrawn = false;
    HWND list = app.fields[MaterialList];
    RECT closed{};
    GetClientRect(list, &closed);
    Click(app, list, closed.right / 2, closed.bottom / 2);
    HWND dropped = DroppedList(app);
    if (!dropped) return nullptr;
    const DWORD started = GetTickCount();
    do {
        DrawNow(app, dropped);
        if (ShowsHighlightedEntry(dropped)) return dropped;
    } while (!neverDrawn && GetTickCount() - started < HangLimitMs());
    ADD_FAILURE() << "the opened list was not drawn: no highlighted entry on the screen "
                  << (neverDrawn ? std::string("(not waited for again after the first time)")
                                 : "within " + std::to_string(HangLimitMs() / 1000) + " s of the click that opened it");
    neverDrawn = true;
    return nullptr;
}

void SelectByMouse(const Dorvel& app, int index) {
    HWND dropped = OpenListByClick(app);
    ASSERT_NE(dropped, nullptr) << "a click did not open the list, or it was not drawn";
    RECT client{};
    GetClientRect(dropped, &client);
    const int itemHeight = static_cast<int>(Send(dropped, LB_GETITEMHEIGHT, 0, 0));
    ASSERT_GT(itemHeight, 0);
    const int visible = client.bottom / itemHeight;
    ASSERT_GT(visible, 0) << "the opened list shows no entry";
    for (int guard = 0; guard < 2 * kMaterialCount; ++guard) {
        const int top = static_cast<int>(Send(dropped, LB_GETTOPINDEX, 0, 0));
        if (index < top) {
            Post(dropped, WM_VSCROLL, SB_LINEUP, 0);
        } else if (index >= top + visible) {
            ASSERT_NE(GetWindowLongA(dropped, GWL_STYLE) & WS_VSCROLL, 0) << "entries out of view and no scroll bar";
            Post(dropped, WM_VSCROLL, SB_LINEDOWN, 0);
        } else {
            break;
        }
        Sync(app);
    }
    const int top = static_cast<int>(Send(dropped, LB_GETTOPINDEX, 0, 0));
    ASSERT_TRUE(index >= top && index < top + visible) << "entry " << index << " not scrolled into view";
    Click(app, dropped, client.right / 2, (index - top) * itemHeight + itemHeight / 2);
    EXPECT_EQ(DroppedList(app), nullptr) << "the list stayed open after the click";
}

}  // namespace e2e
