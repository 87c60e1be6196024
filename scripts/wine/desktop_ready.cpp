// Makes the Wine desktop of this server and display ready before a tested program starts, and
// keeps it so while it runs (scripts/wine_session.sh, wine_session_desktop).
//
// Wine starts its desktop process (explorer.exe /desktop) at a program's first use of the desktop
// window and waits for it at most 10 seconds; past that it makes a desktop window without a
// display driver itself, the desktop process can no longer make its own, and every window of the
// server's programs fails ("The explorer process failed to start"). On a loaded machine the
// desktop process can take longer. So this program starts it as Wine does, waits for it with no
// limit of its own (the script bounds the wait), touches the desktop window only then, prints
// "ready" once the window carries its display driver and answers, and stays: Wine ends the
// desktop once its last program ends.
#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {

void StartDesktopProcess() {
    wchar_t folder[MAX_PATH];
    wchar_t program[MAX_PATH + 16];
    wchar_t command[MAX_PATH + 32];
    UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return;
    std::swprintf(program, MAX_PATH + 16, L"%ls\\explorer.exe", folder);
    std::swprintf(command, MAX_PATH + 32, L"%ls /desktop", program);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(program, command, nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, folder, &startup,
                        &process)) {
        return;
    }
    // Idle once it takes messages; at once when it ends (another one already keeps the desktop).
    WaitForInputIdle(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

}  // namespace

int main() {
    StartDesktopProcess();
    for (;;) {
        HWND desktop = GetDesktopWindow();
        DWORD_PTR answer = 0;
        if (desktop != nullptr && GetPropW(desktop, L"__wine_display_device_guid") != nullptr &&
            SendMessageTimeoutW(desktop, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &answer) != 0) {
            std::printf("ready\n");
            std::fflush(stdout);
            Sleep(INFINITE);
        }
        Sleep(50);
    }
}
