// Dorvel.exe: registers the main window's class, creates the window and runs the message loop.
#include <windows.h>

#include "main_window.h"
#include "program.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
    return varnitz::RunProgram(instance, showCommand, varnitz::ProgramHooks{varnitz::MainWindowProc, nullptr});
}
