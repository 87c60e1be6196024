// The record that the probe DLL, hooked into Dorvel.exe's thread, writes and the driver reads:
// one block of shared memory, named by the driver in an environment variable that the program
// inherits. Only the probe writes; an event is complete before the count includes it.
#pragma once

#include <windows.h>

#include "main_window.h"

namespace e2e {

constexpr char kProbeEnvironmentName[] = "VARNITZ_E2E_PROBE";
constexpr char kProbeDllName[] = "varnitz_e2e_probe.dll";
using varnitz::kMainWindowClass;

enum ProbeKind : int {
    ProbeCreate,       // HCBT_CREATEWND: the window's creation arguments, in creation order
    ProbeClass,        // the main window's class record, read inside the program at its first show
    ProbeShownText,    // a child's text when the main window receives its first WM_SHOWWINDOW
    ProbePaintedText,  // a child's text when the main window receives its first WM_PAINT
    ProbeSetText,      // a field's text after a WM_SETTEXT to it has been handled
    ProbeCommand,      // a WM_COMMAND delivered to the main window
    ProbeSystemMenu,   // the system menu's entries when its menu loop ends
};

// The system menu entries whose state ProbeSystemMenu records, in this order.
constexpr UINT kProbeMenuCommands[] = {SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_CLOSE};
constexpr int kProbeMenuCommandCount = 6;

constexpr int kProbeTextSize = 96;  // enough for every caption and result; longer texts are cut
constexpr int kProbeMaxEvents = 8192;

struct ProbeEvent {
    int kind;
    int mainVisible;  // IsWindowVisible(main window) when the event was taken
    UINT64 hwnd;
    UINT64 parent;  // ProbeCreate: the parent given
    UINT64 wParam;  // ProbeCommand; ProbeClass: the class style
    UINT64 lParam;  // ProbeCommand; ProbeClass: the background brush
    DWORD style;    // ProbeCreate
    DWORD exStyle;  // ProbeCreate
    int x, y, width, height;
    INT64 id;                                // ProbeCreate: the hMenu argument, the control identifier
    int textLength;                          // the full length of `text` before cutting; -1 for no text
    int hasIcon;                             // ProbeClass: large and small icons loaded (bit 0, bit 1)
    int standardArrow;                       // ProbeClass: the class cursor is LoadCursor(NULL, IDC_ARROW)
    int menuStates[kProbeMenuCommandCount];  // ProbeSystemMenu: GetMenuState of each, -1 when missing
    char className[64];
    char text[kProbeTextSize];
};

// Questions to the probe, sent to the main window as the registered message kProbeQueryMessage
// with one of these in wParam: the probe answers inside the program before the send returns.
constexpr char kProbeQueryMessage[] = "VarnitzE2eProbeQuery";
enum ProbeQuery : int {
    ProbeCountObjects,  // counts the program's drawing and window objects into ProbeLog::objects
    ProbeMakeObjects,   // makes lParam objects of each kind counted, kept until ProbeFreeObjects
    ProbeFreeObjects,
    ProbeDrawClassIcons,  // draws the main window's class icons into ProbeLog::classIcons
};

// An icon drawn at its own size over a background no icon pixel has, so that the mask shows too.
constexpr int kProbeMaxIconSize = 64;
constexpr DWORD kIconBackground = 0x00FF00FF;
struct ProbeIcon {
    int width, height;                                    // 0: no icon
    DWORD pixels[kProbeMaxIconSize * kProbeMaxIconSize];  // 0x00RRGGBB, top row first
};

// The driver draws the icon file's image the same way, so both sides share this.
inline void DrawIconPixels(HICON icon, ProbeIcon* out) {
    *out = {};
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info)) return;
    BITMAP mask{};
    GetObjectA(info.hbmMask, sizeof mask, &mask);
    const int width = mask.bmWidth;
    const int height = info.hbmColor ? mask.bmHeight : mask.bmHeight / 2;  // a monochrome icon stacks two masks
    if (info.hbmMask) DeleteObject(info.hbmMask);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (width <= 0 || height <= 0 || width > kProbeMaxIconSize || height > kProbeMaxIconSize) return;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dc || !bitmap) {
        if (bitmap) DeleteObject(bitmap);
        if (dc) DeleteDC(dc);
        return;
    }
    HGDIOBJ old = SelectObject(dc, bitmap);
    DWORD* pixels = static_cast<DWORD*>(bits);
    for (int i = 0; i < width * height; ++i) pixels[i] = kIconBackground;
    DrawIconEx(dc, 0, 0, icon, width, height, 0, nullptr, DI_NORMAL);
    GdiFlush();
    out->width = width;
    out->height = height;
    for (int i = 0; i < width * height; ++i) out->pixels[i] = pixels[i] & 0x00FFFFFF;
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

// A marker posted to the main window: when the program takes it from its queue, everything posted
// before it has been handled. The probe then stores its wParam in ProbeLog::marked and sets the
// event named as the shared memory with this suffix.
constexpr char kProbeMarkMessage[] = "VarnitzE2eProbeMark";
constexpr char kProbeMarkEventSuffix[] = ".marked";

// The process's objects by kind. GetGuiResources gives 0 under Wine; see the probe for how these
// are counted.
struct ProbeObjects {
    int gdi;  // every GDI object, of whichever kind
    int bitmaps;
    int brushes;
    int dcs;      // display and memory contexts
    int windows;  // windows of this process
    int menus;
    int icons;  // icons and cursors
};

struct ProbeLog {
    volatile LONG count;
    ProbeEvent events[kProbeMaxEvents];
    volatile LONG paints;     // WM_PAINT handled by the main window, sent or from the queue
    volatile LONG marked;     // the last marker taken
    ProbeObjects objects;     // the last answer to ProbeCountObjects
    ProbeIcon classIcons[2];  // the answer to ProbeDrawClassIcons: the large icon, the small one
};

// Set in the program's environment, it makes the probe register the main window's class in the
// program's name as soon as it is loaded, before the program's own code runs.
constexpr char kProbeTakeClassName[] = "VARNITZ_E2E_TAKE_CLASS";

}  // namespace e2e
