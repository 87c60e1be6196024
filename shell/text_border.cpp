#include "text_border.h"

#include <cstdlib>

namespace varnitz {
namespace {

constexpr UINT kTextCodePage = 1251;  // every text of the program
constexpr int kShortText = 64;        // longer than every label, name and result

bool gUnicode = false;  // the controls are Unicode windows

// UTF-16 room for one call, freed when the call ends: on the stack up to kShortText units, beyond
// that from the heap. The program's own texts are all short; only a field's text can be long.
class WideText {
public:
    // Room to read a text into: `units` units, or the stack's kShortText when the heap has no
    // room, so that a giant text still reads as its beginning.
    explicit WideText(int units) {
        if (units <= kShortText) {
            capacity_ = units;
        } else {
            Allocate(units);
        }
    }

    // `text` in UTF-16 with its NUL. Get() is nullptr for nullptr, and when there is no room.
    explicit WideText(const char* text) {
        if (!text) {
            units_ = nullptr;
            return;
        }
        const int length = MultiByteToWideChar(kTextCodePage, 0, text, -1, nullptr, 0);  // with the NUL
        if (length > kShortText && !Allocate(length)) {
            units_ = nullptr;
            return;
        }
        units_[0] = L'\0';
        if (length > 0) MultiByteToWideChar(kTextCodePage, 0, text, -1, units_, length);
    }

    ~WideText() { std::free(heap_); }
    WideText(const WideText&) = delete;
    WideText& operator=(const WideText&) = delete;

    WCHAR* Get() const { return units_; }
    int Capacity() const { return capacity_; }

private:
    bool Allocate(int units) {
        heap_ = static_cast<WCHAR*>(std::calloc(static_cast<size_t>(units), sizeof(WCHAR)));
        if (!heap_) return false;
        units_ = heap_;
        capacity_ = units;
        return true;
    }

    WCHAR short_[kShortText];
    WCHAR* units_ = short_;
    int capacity_ = kShortText;
    WCHAR* heap_ = nullptr;
};

// The character set of the face that the system gives for `font`, from its metrics: Wine's
// GetTextCharset repeats the one asked for.
int RealizedCharset(HFONT font) {
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return DEFAULT_CHARSET;
    HGDIOBJ previous = SelectObject(dc, font);
    TEXTMETRICW metrics = {};
    const int charset = GetTextMetricsW(dc, &metrics) ? metrics.tmCharSet : DEFAULT_CHARSET;
    SelectObject(dc, previous);
    DeleteDC(dc);
    return charset;
}

// The window's text in `wide`, as much as it holds, with each surrogate pair folded into one "?":
// 1251 lacks every character beyond the first 65,536 and reads each as one byte, which the
// conversion, left to itself, makes two. Returns the units, one for each byte the text reads as.
int ReadFolded(HWND window, const WideText& wide) {
    WCHAR* units = wide.Get();
    const int length = GetWindowTextW(window, units, wide.Capacity());
    int folded = 0;
    for (int i = 0; i < length; ++i) {
        const bool pair = IS_HIGH_SURROGATE(units[i]) && i + 1 < length && IS_LOW_SURROGATE(units[i + 1]);
        units[folded++] = pair ? L'?' : units[i];
        if (pair) ++i;
    }
    return folded;
}

}  // namespace

void ChooseTextWay() {
#ifdef VARNITZ_PLANTED_UNCONVERTED
    gUnicode = false;  // a test build with the fault that the code page walk must catch
#else
    // A system without the 1251 table (a Windows 2000 without Cyrillic support) could show the
    // letters neither way: it keeps the ANSI functions.
    gUnicode = GetACP() != kTextCodePage && IsValidCodePage(kTextCodePage);
#endif
}

HWND CreateControl(const char* className, const char* text, DWORD style, int x, int y, int width, int height,
                   HWND parent, int id, HINSTANCE instance) {
    HMENU menu = reinterpret_cast<HMENU>(static_cast<INT_PTR>(id));
    if (!gUnicode) {
        return CreateWindowExA(0, className, text, style, x, y, width, height, parent, menu, instance, nullptr);
    }
    const WideText wideClass(className), wideText(text);
    if (!wideClass.Get() || (text && !wideText.Get())) return nullptr;
    return CreateWindowExW(0, wideClass.Get(), wideText.Get(), style, x, y, width, height, parent, menu, instance,
                           nullptr);
}

LRESULT SendTextMessage(HWND control, UINT message, WPARAM wParam, const char* text) {
    if (!gUnicode) return SendMessageA(control, message, wParam, reinterpret_cast<LPARAM>(text));
    const WideText wide(text);
    if (!wide.Get()) return 0;
    return SendMessageW(control, message, wParam, reinterpret_cast<LPARAM>(wide.Get()));
}

int WindowTextLength(HWND window) {
    if (!gUnicode) return GetWindowTextLengthA(window);
    const WideText wide(GetWindowTextLengthW(window) + 1);
    return ReadFolded(window, wide);
}

void ReadWindowText(HWND window, char* buffer, int capacity) {
    if (capacity <= 0) return;
    buffer[0] = '\0';  // GetWindowText leaves the buffer alone when it fails
    if (!gUnicode) {
        GetWindowTextA(window, buffer, capacity);
        return;
    }
    // The whole text rather than `capacity` units of it: a pair takes two units for its one byte.
    const WideText wide(GetWindowTextLengthW(window) + 1);
    int length = ReadFolded(window, wide);
    if (length > capacity - 1) length = capacity - 1;
    int bytes = 0;
    if (length > 0) {
        bytes = WideCharToMultiByte(kTextCodePage, WC_NO_BEST_FIT_CHARS, wide.Get(), length, buffer, capacity - 1, "?",
                                    nullptr);
    }
    buffer[bytes > 0 ? bytes : 0] = '\0';
}

void WriteWindowText(HWND window, const char* text) {
    if (!gUnicode) {
        SetWindowTextA(window, text);
        return;
    }
    const WideText wide(text);
    if (wide.Get()) SetWindowTextW(window, wide.Get());
}

WNDPROC SubclassControl(HWND control, WNDPROC procedure) {
    // The twin of the control's own form, or Windows would convert its messages through the ANSI code page.
    const LONG_PTR value = reinterpret_cast<LONG_PTR>(procedure);
    return reinterpret_cast<WNDPROC>(gUnicode ? SetWindowLongPtrW(control, GWLP_WNDPROC, value)
                                              : SetWindowLongPtrA(control, GWLP_WNDPROC, value));
}

LRESULT CallControlProc(WNDPROC procedure, HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    return gUnicode ? CallWindowProcW(procedure, control, message, wParam, lParam)
                    : CallWindowProcA(procedure, control, message, wParam, lParam);
}

HFONT CreateControlFont() {
    if (!gUnicode) return nullptr;
    LOGFONTW font = {};
    if (!GetObjectW(GetStockObject(SYSTEM_FONT), sizeof font, &font)) return nullptr;
    font.lfCharSet = RUSSIAN_CHARSET;
    HFONT cyrillic = CreateFontIndirectW(&font);
    if (!cyrillic || RealizedCharset(cyrillic) == RUSSIAN_CHARSET) return cyrillic;
    // A system whose only system font is Western may hand that one back for the name, and its
    // letters are not Cyrillic: any face of the same size with the letters reads, that one not.
    DeleteObject(cyrillic);
    font.lfFaceName[0] = L'\0';
    return CreateFontIndirectW(&font);
}

void DeleteControlFont(HFONT font) {
    if (font) DeleteObject(font);
}

BOOL NextMessage(MSG* message) {
    return gUnicode ? GetMessageW(message, nullptr, 0, 0) : GetMessageA(message, nullptr, 0, 0);
}

void DispatchNextMessage(const MSG* message) {
    if (gUnicode) {
        DispatchMessageW(message);
    } else {
        DispatchMessageA(message);
    }
}

}  // namespace varnitz
