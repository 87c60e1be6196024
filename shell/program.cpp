/*
 * Starts the program's window and pumps its messages until a quit message arrives. The order
 * matters: the instance, the arithmetic precision and the text way are set before a window exists,
 * because the window procedure already runs inside CreateWindowExA. A failed class registration or
 * window creation returns kNoWindowExitCode at once, and the hook, if there is one, hears of each
 * step that succeeded.
 */
#include "program.h"

#include <commctrl.h>

#include "main_window.h"
#include "text_border.h"
#include "varnitz/double_precision.h"
#include "varnitz/program_resources.h"
#include "varnitz/window_layout.h"

namespace varnitz {
namespace {

void Mark(const ProgramHooks& hooks, StartupStep step) {
    if (hooks.mark) hooks.mark(step);
}

}  // namespace

int RunProgram(HINSTANCE instance, int showCommand, const ProgramHooks& hooks) {
    gProgramInstance = instance;
    UseDoublePrecision();  // before any arithmetic
    ChooseTextWay();       // before the first window

    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_DBLCLKS;  // no CS_HREDRAW/CS_VREDRAW: the window never changes size
    windowClass.lpfnWndProc = hooks.windowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = instance;
    // The icon group; LoadIconA picks the standard size from it.
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(VARNITZ_PROGRAM_ICON_ID));
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // A class names a system colour by its index plus one, so that index zero is not taken for a
    // null brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = kMainWindowClass;
    windowClass.hIconSm = LoadIconA(instance, MAKEINTRESOURCEA(VARNITZ_PROGRAM_ICON_ID));
    if (!RegisterClassExA(&windowClass)) return kNoWindowExitCode;
    Mark(hooks, StartupStep::ClassRegistered);

    InitCommonControls();
    Mark(hooks, StartupStep::CommonControls);

    const SIZE size = MainWindowSize();
    HWND window = CreateWindowExA(0, kMainWindowClass, kWindowCaption, kMainWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                  size.cx, size.cy, nullptr, nullptr, instance, nullptr);
    if (!window) return kNoWindowExitCode;  // without a window nothing would ever post the quit message
    Mark(hooks, StartupStep::WindowCreated);

    ShowWindow(window, showCommand);
    Mark(hooks, StartupStep::Shown);
    // Sends WM_PAINT straight to the procedure if any part is invalid, so the first painting comes
    // before the Updated mark instead of waiting for the loop.
    UpdateWindow(window);
    Mark(hooks, StartupStep::Updated);

    MSG message;
    // Zero comes with WM_QUIT, and message then still holds it, so its wParam can serve as the
    // exit code.
    while (NextMessage(&message)) {
        TranslateMessage(&message);
        DispatchNextMessage(&message);
    }
    return static_cast<int>(message.wParam);
}

}  // namespace varnitz
