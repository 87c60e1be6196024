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

// Test builds only (tests/e2e): a program slow at random, to show that no test depends on its
// speed, and one whose opened list is never drawn, to show that the tests wait for it by name.
#if defined(VARNITZ_PLANTED_SLOW)
// 0 to 300 ms, from a generator of its own: the program has no C run-time start-up.
void PlantedPause() {
    static unsigned state = GetTickCount();
    state = state * 1103515245u + 12345u;
    Sleep((state >> 16) % 301);
}

// Every text change, and every read of the list's text, after a pause.
class SlowFieldAccess final : public FieldAccess {
public:
    int FieldTextLength(FieldId field) override {
        if (field == MaterialList) PlantedPause();
        return gControlAccess.FieldTextLength(field);
    }
    void FieldText(FieldId field, char* buffer, int capacity) override {
        if (field == MaterialList) PlantedPause();
        gControlAccess.FieldText(field, buffer, capacity);
    }
    void SetFieldText(FieldId field, const char* text) override {
        PlantedPause();
        gControlAccess.SetFieldText(field, text);
    }
};
SlowFieldAccess gSlowAccess;
FormController gForm(gSlowAccess);
#else
inline void PlantedPause() {}
FormController gForm(gControlAccess);
#endif

#if defined(VARNITZ_PLANTED_UNDRAWN_LIST)
WNDPROC gListProc;

// Takes each paint of the opened list and draws nothing.
LRESULT CALLBACK UndrawnListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        ValidateRect(list, nullptr);
        return 0;
    }
    return CallWindowProcA(gListProc, list, message, wParam, lParam);
}

void PlantUndrawnList() {
    COMBOBOXINFO info = {};
    info.cbSize = sizeof info;
    if (GetComboBoxInfo(FieldControls[MaterialList], &info) && info.hwndList) {
        gListProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(info.hwndList, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(UndrawnListProc)));
    }
}
#else
inline void PlantUndrawnList() {}
#endif

LRESULT OnCreate(HWND window) {
    CreateFormControls(window, gProgramInstance);
    PlantUndrawnList();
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
    PlantedPause();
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
        PlantedPause();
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
