// Just enough of <windows.h> to build the shell's control table and painting natively, with every
// call recorded instead of made: the page takes its layout from what the program itself creates.
#pragma once

#include <cstdint>

// Lets code that builds and paints Win32 windows compile without Windows. CreateWindowExA,
// SendMessageA and BitBlt are only declared here, so the program must link definitions for them;
// the other functions are inline, and apart from IntersectRect they ignore their arguments and
// return a fixed result. Handles point to structs that have no body here, so code can pass and
// compare them but not look inside.
typedef unsigned long DWORD;
typedef unsigned int UINT;
typedef unsigned short WORD;
typedef int BOOL;
typedef intptr_t INT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef long LONG;

struct HWND__;
typedef HWND__* HWND;
struct HINSTANCE__;
typedef HINSTANCE__* HINSTANCE;
struct HMENU__;
typedef HMENU__* HMENU;
struct HDC__;
typedef HDC__* HDC;
struct HGDIOBJ__;
typedef HGDIOBJ__* HGDIOBJ;
// The same type as HGDIOBJ, so a bitmap goes to SelectObject or DeleteObject without a cast.
typedef HGDIOBJ HBITMAP;

#define CALLBACK
#define WINAPI
#define FALSE 0
#define TRUE 1

struct RECT {
    LONG left, top, right, bottom;
};
struct SIZE {
    LONG cx, cy;
};
struct PAINTSTRUCT {
    HDC hdc;
};

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);

constexpr DWORD WS_OVERLAPPED = 0x00000000, WS_CAPTION = 0x00C00000, WS_SYSMENU = 0x00080000,
                WS_MINIMIZEBOX = 0x00020000, WS_CHILD = 0x40000000, WS_VISIBLE = 0x10000000,
                WS_VSCROLL = 0x00200000;
constexpr DWORD BS_GROUPBOX = 0x7, BS_RIGHT = 0x200, SS_LEFT = 0, ES_RIGHT = 0x2, ES_AUTOHSCROLL = 0x80,
                ES_READONLY = 0x800, ES_NUMBER = 0x2000, CBS_DROPDOWNLIST = 0x3;
constexpr UINT WM_PAINT = 0x000F, CB_INSERTSTRING = 0x014A, CB_SELECTSTRING = 0x014D;
constexpr int GWLP_WNDPROC = -4;
constexpr DWORD SRCCOPY = 0x00CC0020;
// Carries a number in a pointer, which must not be read as a string. The WORD cast keeps the low
// 16 bits: 101 stays 101, 65537 becomes 1.
#define MAKEINTRESOURCEA(id) (reinterpret_cast<const char*>(static_cast<uintptr_t>(static_cast<WORD>(id))))

// Recorded by layout_dump.cpp.
HWND CreateWindowExA(DWORD exStyle, const char* className, const char* text, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* parameter);
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL BitBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop);

// Not needed for the layout; harmless stand-ins.
inline BOOL IntersectRect(RECT* shared, const RECT* a, const RECT* b) {
    // The overlap runs from the larger left and top to the smaller right and bottom: spans 0..10
    // and 5..20 share 5..10.
    shared->left = a->left > b->left ? a->left : b->left;
    shared->top = a->top > b->top ? a->top : b->top;
    shared->right = a->right < b->right ? a->right : b->right;
    shared->bottom = a->bottom < b->bottom ? a->bottom : b->bottom;
    // Strict comparisons make touching edges no overlap: 0..10 and 10..20 give 10..10 and FALSE.
    // The computed bounds stay in shared even then.
    return shared->left < shared->right && shared->top < shared->bottom;
}
// The rectangle is left unwritten, so its contents mean nothing after this FALSE.
inline BOOL GetWindowRect(HWND, RECT*) { return FALSE; }
inline BOOL OffsetRect(RECT*, int, int) { return TRUE; }
inline BOOL ValidateRect(HWND, const RECT*) { return TRUE; }
inline LRESULT CallWindowProcA(WNDPROC, HWND, UINT, WPARAM, LPARAM) { return 0; }
inline LONG_PTR SetWindowLongPtrA(HWND, int, LONG_PTR) { return 0; }
inline int GetWindowTextLengthA(HWND) { return 0; }
// Writes nothing to the buffer, not even a terminator.
inline int GetWindowTextA(HWND, char*, int) { return 0; }
inline BOOL SetWindowTextA(HWND, const char*) { return TRUE; }
inline HBITMAP LoadBitmapA(HINSTANCE, const char*) { return nullptr; }
inline HDC BeginPaint(HWND, PAINTSTRUCT*) { return nullptr; }
inline HDC CreateCompatibleDC(HDC) { return nullptr; }
inline HGDIOBJ SelectObject(HDC, HGDIOBJ) { return nullptr; }
inline BOOL DeleteDC(HDC) { return TRUE; }
inline BOOL EndPaint(HWND, const PAINTSTRUCT*) { return TRUE; }
inline BOOL DeleteObject(HGDIOBJ) { return TRUE; }
