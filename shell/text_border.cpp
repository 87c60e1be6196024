#include "text_border.h"

#include <cstdlib>

namespace varnitz {
namespace {

constexpr UINT kTextCodePage = 1251;  // every text of the program
constexpr int kShortText = 64;        // longer than every label, name and result

bool gUnicode = false;  // the controls are Unicode windows

// The text in UTF-16, ended by a NUL: in `shortText` when it fits, else in a buffer from calloc
// that the caller frees. nullptr when there is no memory for it.
WCHAR* Widen(const char* text, WCHAR (&shortText)[kShortText]) {
    const int length = MultiByteToWideChar(kTextCodePage, 0, text, -1, nullptr, 0);  // with the NUL
    WCHAR* wide = shortText;
    if (length > kShortText) wide = static_cast<WCHAR*>(std::calloc(static_cast<size_t>(length), sizeof(WCHAR)));
    if (wide == nullptr) return nullptr;
    wide[0] = L'\0';
    if (length > 0) MultiByteToWideChar(kTextCodePage, 0, text, -1, wide, length);
    return wide;
}

void Release(WCHAR* wide, const WCHAR (&shortText)[kShortText]) {
    if (wide != shortText) std::free(wide);
}

}  // namespace

void ChooseTextWay() {
#ifdef VARNITZ_PLANTED_UNCONVERTED
    gUnicode = false;  // a test build with the fault that the code page walk must catch
    return;
#endif
    // A system without the 1251 table (a Windows 2000 without Cyrillic support) could show the
    // letters neither way: it keeps the ANSI functions.
    gUnicode = GetACP() != kTextCodePage && IsValidCodePage(kTextCodePage);
}

HWND CreateControl(const char* className, const char* text, DWORD style, int x, int y, int width, int height,
                   HWND parent, int id, HINSTANCE instance) {
    HMENU menu = reinterpret_cast<HMENU>(static_cast<INT_PTR>(id));
    if (!gUnicode) {
        return CreateWindowExA(0, className, text, style, x, y, width, height, parent, menu, instance, nullptr);
    }
    WCHAR shortClass[kShortText], shortText[kShortText];
    WCHAR* wideClass = Widen(className, shortClass);
    WCHAR* wideText = text ? Widen(text, shortText) : nullptr;
    HWND control = nullptr;
    if (wideClass && (wideText || !text)) {
        control = CreateWindowExW(0, wideClass, wideText, style, x, y, width, height, parent, menu, instance, nullptr);
    }
    if (wideText) Release(wideText, shortText);
    if (wideClass) Release(wideClass, shortClass);
    return control;
}

LRESULT SendTextMessage(HWND control, UINT message, WPARAM wParam, const char* text) {
    if (!gUnicode) return SendMessageA(control, message, wParam, reinterpret_cast<LPARAM>(text));
    WCHAR shortText[kShortText];
    WCHAR* wide = Widen(text, shortText);
    if (!wide) return 0;
    const LRESULT result = SendMessageW(control, message, wParam, reinterpret_cast<LPARAM>(wide));
    Release(wide, shortText);
    return result;
}

int ControlTextLength(HWND control) {
    // 1251 has one byte for each UTF-16 unit, so the lengths agree.
    return gUnicode ? GetWindowTextLengthW(control) : GetWindowTextLengthA(control);
}

void ControlText(HWND control, char* buffer, int capacity) {
    if (capacity <= 0) return;
    buffer[0] = '\0';  // GetWindowText leaves the buffer alone when it fails
    if (!gUnicode) {
        GetWindowTextA(control, buffer, capacity);
        return;
    }
    WCHAR shortText[kShortText];
    WCHAR* wide = shortText;
    int wideCapacity = capacity < kShortText ? capacity : kShortText;
    if (capacity > kShortText) {
        WCHAR* whole = static_cast<WCHAR*>(std::calloc(static_cast<size_t>(capacity), sizeof(WCHAR)));
        // No memory for a giant text: its beginning, as the form reads one then.
        if (whole) {
            wide = whole;
            wideCapacity = capacity;
        }
    }
    const int length = GetWindowTextW(control, wide, wideCapacity);
    int bytes = 0;
    if (length > 0) {
        bytes = WideCharToMultiByte(kTextCodePage, 0, wide, length, buffer, capacity - 1, nullptr, nullptr);
    }
    buffer[bytes > 0 ? bytes : 0] = '\0';
    Release(wide, shortText);
}

void SetControlText(HWND control, const char* text) {
    if (!gUnicode) {
        SetWindowTextA(control, text);
        return;
    }
    WCHAR shortText[kShortText];
    WCHAR* wide = Widen(text, shortText);
    if (!wide) return;
    SetWindowTextW(control, wide);
    Release(wide, shortText);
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
