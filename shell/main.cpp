// Dorvel.exe's WinMain. The start-up and the message loop are RunProgram's (program.h), which the
// start-up yardsticks share; here it runs with the main window's procedure and no time marks.
#include <windows.h>

#include "main_window.h"
#include "program.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
    return varnitz::RunProgram(instance, showCommand, varnitz::ProgramHooks{varnitz::MainWindowProc, nullptr});
}
