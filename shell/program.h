// The program's start-up and message loop, shared by WinMain and the start-up yardsticks in
// bench/startup, which run exactly these steps with a window procedure and time marks of their own.
#pragma once

#include <windows.h>

namespace varnitz {

// The steps of the start-up, in their order; a hook is told of each one as it is done.
enum class StartupStep { ClassRegistered, CommonControls, WindowCreated, Shown, Updated };

struct ProgramHooks {
    WNDPROC windowProc;              // the main window's procedure
    void (*mark)(StartupStep step);  // nullptr: nobody listens
};

// The exit code when the class cannot be registered or the main window cannot be made: the program
// ends at once, having shown nothing, and tells whoever started it that it did not run.
constexpr int kNoWindowExitCode = 1;

// Records the instance, registers the class, creates and shows the main window and runs the
// message loop until it is closed. The exit code: the quit message's (0 when the window is
// closed), or kNoWindowExitCode.
int RunProgram(HINSTANCE instance, int showCommand, const ProgramHooks& hooks);

}  // namespace varnitz
