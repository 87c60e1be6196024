#include "main_window.h"

#include "controls.h"
#include "paint.h"
#include "varnitz/double_precision.h"
#include "varnitz/form.h"
#include "varnitz/window_layout.h"

namespace varnitz {

HINSTANCE gProgramInstance = nullptr;

namespace {

ControlFieldAccess gControlAccess;
FormController gForm(gControlAccess);

LRESULT OnCreate(HWND window) {
    CreateFormControls(window, gProgramInstance);
    UseDoublePrecision();    // as before every recalculation, below
    gForm.RecalculateAll();  // after the list has its default, so the plate capacitance is computed too
    return 0;
}

LRESULT OnDestroy() {
    PostQuitMessage(0);
    return 0;
}

// The last message of the main window, after its controls are gone.
LRESULT OnNcDestroy(HWND window, WPARAM wParam, LPARAM lParam) {
    ReleaseFormControls();
    return DefWindowProcA(window, WM_NCDESTROY, wParam, lParam);
}

LRESULT OnPaint(HWND window) {
    PaintPlatePicture(window, gProgramInstance);
    return 0;
}

// Controls are recognised by handle alone; the identifier in LOWORD(wParam) is never read.
LRESULT OnCommand(WPARAM wParam, LPARAM lParam) {
    HWND control = reinterpret_cast<HWND>(lParam);
    const WORD code = HIWORD(wParam);
    FieldId field;
    // Hook DLLs, drivers and input methods loaded into the process may leave the x87 otherwise than
    // RunProgram set it; each recalculation starts from the state the results depend on (one fldcw).
    UseDoublePrecision();
    if (code == CBN_SELCHANGE && control && control == FieldControls[MaterialList]) {
        gForm.OnMaterialSelected();
    } else if (code == EN_UPDATE && FieldOfControl(control, &field)) {
        gForm.OnFieldUpdated(field);
    }
    return 0;  // every other notification, EN_CHANGE included, is dropped
}

}  // namespace

SIZE MainWindowSize() {
    // Thick frames (Windows 10 and later) would cut off the right and bottom of the layout at the
    // fixed outer size; grow just enough there, and keep the outer size wherever that already fits
    // (with classic frames 430 by 480 leaves a client area of about 424 by 455).
    RECT outer = {0, 0, kLayoutWidth, kLayoutHeight};
    AdjustWindowRectEx(&outer, kMainWindowStyle, FALSE, 0);
    const int width = outer.right - outer.left;
    const int height = outer.bottom - outer.top;
    return SIZE{width > kWindowWidth ? width : kWindowWidth, height > kWindowHeight ? height : kWindowHeight};
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE: return OnCreate(window);
        case WM_DESTROY: return OnDestroy();
        case WM_NCDESTROY: return OnNcDestroy(window, wParam, lParam);
        case WM_PAINT: return OnPaint(window);
        case WM_COMMAND: return OnCommand(wParam, lParam);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace varnitz
