/*
 * Starts the tested program as a separate process, finds its window and controls, and drives it
 * from outside with window messages, the clipboard and a memory block shared with a hook library,
 * the probe. Start fills a Dorvel object that the other calls work on; Finish releases it and
 * hands the process handle to a list that CheckPendingExits empties. Input is posted to the
 * program's queue, and Sync then waits until it was handled, so a reading taken afterwards sees
 * its effect. The paths are state of this file and must be set before Start.
 */
#include "dorvel.h"

#include <psapi.h>

#include "fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace e2e {

// The window's controls as the program creates them, in creation order.
constexpr ControlRow kControls[kControlCount] = {
    // class       text                                          style       x    y    w    h    id field
    {"Button",   "Энергия заряда и реактивное сопротивление", 0x50000207, 5,   20,  415, 130, 0, kNoField},
    {"Static",   "Напряжение:",                               0x50000000, 15,  50,  100, 20,  0, kNoField},
    {"Edit",     "2200",                                      0x50002082, 110, 50,  50,  18,  0, Voltage},
    {"Static",   "В",                                         0x50000000, 165, 50,  30,  20,  0, kNoField},
    {"Static",   "Емкость:",                                  0x50000000, 15,  80,  100, 20,  0, kNoField},
    {"Edit",     "3.3",                                       0x50000082, 110, 80,  50,  18,  0, Capacitance},
    {"Static",   "мкФ",                                       0x50000000, 165, 80,  30,  20,  0, kNoField},
    {"Static",   "Частота:",                                  0x50000000, 15,  110, 100, 20,  0, kNoField},
    {"Edit",     "50",                                        0x50002082, 110, 110, 50,  18,  0, Frequency},
    {"Static",   "Гц",                                        0x50000000, 165, 110, 30,  20,  0, kNoField},
    {"Static",   "Энергия:",                                  0x50000000, 235, 65,  100, 20,  0, kNoField},
    {"Edit",     nullptr,                                     0x50002882, 300, 65,  80,  18,  0, Energy},
    {"Static",   "Дж",                                        0x50000000, 385, 65,  30,  20,  0, kNoField},
    {"Static",   "Xc:",                                       0x50000000, 235, 95,  100, 20,  0, kNoField},
    {"Edit",     nullptr,                                     0x50002882, 300, 95,  80,  18,  0, Reactance},
    {"Static",   "Ом",                                        0x50000000, 385, 95,  30,  20,  0, kNoField},
    {"Button",   "Плоский конденсатор",                       0x50000207, 5,   170, 415, 280, 0, kNoField},
    {"Button",   "Полезная площадь",                          0x50000007, 10,  195, 150, 90,  0, kNoField},
    {"Static",   "a =",                                       0x50000000, 15,  225, 25,  20,  0, kNoField},
    {"Edit",     "100",                                       0x50002082, 45,  225, 50,  18,  0, SideA},
    {"Static",   "мм",                                        0x50000000, 100, 225, 20,  20,  0, kNoField},
    {"Static",   "b =",                                       0x50000000, 15,  255, 25,  20,  0, kNoField},
    {"Edit",     "100",                                       0x50002082, 45,  255, 50,  18,  0, SideB},
    {"Static",   "мм",                                        0x50000000, 100, 255, 20,  20,  0, kNoField},
    {"Button",   "Диэлектрик",                                0x50000007, 10,  295, 150, 110, 0, kNoField},
    {"Static",   "d =",                                       0x50000000, 15,  325, 25,  20,  0, kNoField},
    {"Edit",     "4.5",                                       0x50000082, 45,  325, 50,  18,  0, Thickness},
    {"Static",   "мм",                                        0x50000000, 100, 325, 20,  20,  0, kNoField},
    {"Static",   "epsilon:",                                  0x50000000, 15,  380, 100, 20,  0, kNoField},
    {"Edit",     "5",                                         0x50000082, 100, 380, 50,  18,  0, Permittivity},
    {"Static",   "C =",                                       0x50000000, 15,  425, 25,  20,  0, kNoField},
    {"Edit",     nullptr,                                     0x50000882, 45,  425, 90,  18,  0, PlateCapacitance},
    {"Static",   "пФ",                                        0x50000000, 140, 425, 22,  20,  0, kNoField},
    {"ComboBox", nullptr,                                     0x50200003, 15,  350, 135, 20,  1, Material},
};

// The list's entries in their order.
const char* const kMaterialNames[kMaterialCount] = {
    "Сухая бумага", "Гетинакс", "Каучук", "Кварц", "Конд.керамика", "Метатитанат бария",
    "Парафин", "Оргстекло", "Сегнетова соль", "Слюда", "Стекло", "Полиэтилен",
    "Фарфор", "Вода дисц.", "Масло трансф.", "Масло кастор.", "Спирт этиловый", "Фторопласт",
    "Бумага промасл.", "Мрамор", "Аммиак", "Стеклотекстолит", "Полистирол", "Поливинилхлорид",
};

// The permittivity each entry writes, and the plate capacitance with a = b = 100, d = 4.5.
const MaterialResult kMaterialResults[kMaterialCount] = {
    // permittivity  plate        index  name
    {"2",            "39.3511"},  // 0   Сухая бумага
    {"5",            "98.3778"},  // 1   Гетинакс
    {"2.4",          "47.2213"},  // 2   Каучук
    {"3.5",          "68.8644"},  // 3   Кварц
    {"100",          "1967.56"},  // 4   Конд.керамика
    {"2000",         "39351.1"},  // 5   Метатитанат бария
    {"2",            "39.3511"},  // 6   Парафин
    {"3.5",          "68.8644"},  // 7   Оргстекло
    {"500",          "9837.78"},  // 8   Сегнетова соль
    {"5.7",          "112.151"},  // 9   Слюда
    {"5",            "98.3778"},  // 10  Стекло
    {"2.3",          "45.2538"},  // 11  Полиэтилен
    {"4.5",          "88.54"},    // 12  Фарфор
    {"81",           "1593.72"},  // 13  Вода дисц.
    {"2.2",          "43.2862"},  // 14  Масло трансф.
    {"4.6",          "90.5076"},  // 15  Масло кастор.
    {"27",           "531.24"},   // 16  Спирт этиловый
    {"2",            "39.3511"},  // 17  Фторопласт
    {"4",            "78.7022"},  // 18  Бумага промасл.
    {"8",            "157.404"},  // 19  Мрамор
    {"16",           "314.809"},  // 20  Аммиак
    {"5.5",          "108.216"},  // 21  Стеклотекстолит
    {"3",            "59.0267"},  // 22  Полистирол
    {"2.9",          "57.0591"},  // 23  Поливинилхлорид
};

// The names stand in the order of the field numbers and must follow it. A number outside the table
// gives "none".
const char* FieldName(int field) {
    static const char* const kNames[kFieldCount] = {
        "Voltage", "Capacitance", "Frequency", "Energy", "Reactance", "SideA",
        "SideB", "Thickness", "Permittivity", "PlateCapacitance", "Material",
    };
    return field >= 0 && field < kFieldCount ? kNames[field] : "none";
}

namespace {

// Limits the wait for the probe's loading in RunWithClassTaken; Start takes its limit from its
// options.
constexpr DWORD kStartTimeoutMs = 20000;
constexpr DWORD kSyncTimeoutMs = 30000;  // long enough for a long pasted text

// Used both as the program's path and, in quotes, as its command line.
std::string g_dorvelPath;
UINT g_messageTimeoutMs = kMessageTimeoutMs;
std::string g_probePath;
std::string g_artifactDirectory = ".";
// Loaded into the driver by the first HookProbe that succeeds and then kept for later starts.
HMODULE g_probe;
// Grows with each CreateProbeLog, so that no two starts of one run share a name.
int g_probeSerial;
HWND g_clipboardOwner;

// Carries the process to look for into the enumeration and the window found out of it.
struct FindMain {
    DWORD processId;
    HWND found;
};

// Matches process and class together: an earlier test's program may still be closing, and its
// window has the same class. Returning FALSE ends the enumeration at the first match.
BOOL CALLBACK FindMainWindow(HWND hwnd, LPARAM param) {
    auto* find = reinterpret_cast<FindMain*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == find->processId && ClassOf(hwnd) == kMainWindowClass) {
        find->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// Hooks the probe into the program's first thread. A hook on another process's thread must have
// its procedure in a DLL, so the library is loaded here as well and its handle passed on. After a
// failure, the hooks already set stay in app.hooks for ReleaseProbe.
bool HookProbe(Dorvel& app, std::string* error) {
    if (!g_probe) g_probe = LoadLibraryA(g_probePath.c_str());
    if (!g_probe) {
        *error = "cannot load the probe " + g_probePath;
        return false;
    }
    struct Hook {
        int type;
        const char* name;
    };
    constexpr Hook kHooks[] = {
        {WH_CBT, "ProbeCbtHook"},
        {WH_CALLWNDPROC, "ProbeCallWndHook"},
        {WH_CALLWNDPROCRET, "ProbeCallWndRetHook"},
        {WH_GETMESSAGE, "ProbeGetMessageHook"},
    };
    for (int i = 0; i < 4; ++i) {
        auto proc = reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(GetProcAddress(g_probe, kHooks[i].name)));
        app.hooks[i] = proc ? SetWindowsHookExA(kHooks[i].type, proc, g_probe, app.process.dwThreadId) : nullptr;
        if (!app.hooks[i]) {
            *error = std::string("cannot set the hook ") + kHooks[i].name;
            return false;
        }
    }
    return true;
}

// A block of shared memory for the probe, named in the environment that the program inherits.
bool CreateProbeLog(Dorvel& app, std::string* error) {
    // Process id and serial make the name unique among parallel and repeated runs: process 1234
    // names its second block VarnitzE2eProbe.1234.2.
    char name[96];
    std::snprintf(name, sizeof name, "VarnitzE2eProbe.%lu.%d", GetCurrentProcessId(), ++g_probeSerial);
    // With no file behind it the block lives in the paging file and starts filled with zeros, so
    // its counters begin at 0.
    app.probeMapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(ProbeLog), name);
    if (app.probeMapping) {
        app.probe = static_cast<ProbeLog*>(MapViewOfFile(app.probeMapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(ProbeLog)));
    }
    if (!app.probe) {
        *error = "cannot create the probe's shared memory";
        return false;
    }
    // An auto-reset event, not signalled at first: each signal releases one wait in WaitForPosted.
    // Its name is the block's name with a suffix.
    app.probeMarked = CreateEventA(nullptr, FALSE, FALSE, (std::string(name) + kProbeMarkEventSuffix).c_str());
    // Set in the driver's own environment, which CreateProcess copies for the new program; it
    // therefore has to happen before the start.
    SetEnvironmentVariableA(kProbeEnvironmentName, name);
    return true;
}

// Takes the hooks out before the shared memory goes away. Each handle is cleared, so a second call
// does nothing, and what reads app.probe finds null instead of an unmapped address.
void ReleaseProbe(Dorvel& app) {
    for (HHOOK& hook : app.hooks) {
        if (hook) UnhookWindowsHookEx(hook);
        hook = nullptr;
    }
    if (app.probe) UnmapViewOfFile(app.probe);
    if (app.probeMapping) CloseHandle(app.probeMapping);
    if (app.probeMarked) CloseHandle(app.probeMarked);
    app.probe = nullptr;
    app.probeMapping = nullptr;
    app.probeMarked = nullptr;
}

// Binds the fields by class and position, so that a wrong creation order shows in the layout
// tests alone and does not derail every other test.
void BindFields(Dorvel& app) {
    for (const ControlRow& row : kControls) {
        if (row.field == kNoField) continue;
        for (int i = 0; i < app.controlCount; ++i) {
            // The table's x and y count from the main window's client area, so the control's
            // screen position is converted first.
            RECT r = ClientRectIn(app.controls[i], app.main);
            // Class names are compared without regard to case, as Windows itself treats them. The
            // first control that fits is taken; a field without one keeps the handle it had.
            if (_stricmp(ClassOf(app.controls[i]).c_str(), row.className) == 0 && r.left == row.x && r.top == row.y) {
                app.fields[row.field] = app.controls[i];
                break;
            }
        }
    }
}

LRESULT CALLBACK ClipboardOwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Makes a message-only window at the first call and keeps it. Setting clipboard data needs an
// owner: after EmptyClipboard with a null owner, SetClipboardData fails.
HWND ClipboardOwner() {
    if (!g_clipboardOwner) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = ClipboardOwnerProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "VarnitzE2eClipboardOwner";
        RegisterClassA(&wc);
        g_clipboardOwner = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    }
    return g_clipboardOwner;
}

// Only one window at a time can have the clipboard open. 200 tries with 10 ms between them give
// the other one about two seconds to let go.
bool OpenClipboardRetrying(HWND owner) {
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (OpenClipboard(owner)) return true;
        Sleep(10);
    }
    return false;
}

// Receives the opened list's window; it stays null if the enumerations find none.
struct FindList {
    HWND found;
};

// ComboLBox is the system's class for the list part of a combo box. That window exists while the
// list is closed too, only hidden, so visibility is what tells an opened list.
BOOL CALLBACK FindDroppedListChild(HWND hwnd, LPARAM param) {
    if (ClassOf(hwnd) == "ComboLBox" && IsWindowVisible(hwnd)) {
        reinterpret_cast<FindList*>(param)->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// Looks at a top-level window itself and then at its children. The enumeration goes on only while
// nothing has been found.
BOOL CALLBACK FindDroppedList(HWND hwnd, LPARAM param) {
    if (!FindDroppedListChild(hwnd, param)) return FALSE;
    EnumChildWindows(hwnd, FindDroppedListChild, param);
    return reinterpret_cast<FindList*>(param)->found == nullptr;
}

}  // namespace

void SetDorvelPath(const std::string& path) { g_dorvelPath = path; }
UINT MessageTimeoutMs() { return g_messageTimeoutMs; }
void SetMessageTimeoutMs(UINT timeoutMs) { g_messageTimeoutMs = timeoutMs; }
void SetProbePath(const std::string& path) { g_probePath = path; }
const std::string& DorvelPath() { return g_dorvelPath; }
// The current folder, until SetArtifactDirectory names another.
const std::string& ArtifactDirectory() { return g_artifactDirectory; }
void SetArtifactDirectory(const std::string& path) { g_artifactDirectory = path; }

// Starts the program and returns once its window and controls are known. On failure *error says
// why, and what was acquired by then stays in app, where Finish picks it up.
bool Start(Dorvel& app, const StartOptions& options, std::string* error) {
    if (options.probe) {
        if (!CreateProbeLog(app, error)) return false;
    } else {
        // An earlier start with the probe may have left the variable set, and this program would
        // inherit it.
        SetEnvironmentVariableA(kProbeEnvironmentName, nullptr);
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    // SW_HIDE is 0, so only a negative value can mean that no show command is given.
    if (options.showCommand >= 0) {
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = static_cast<WORD>(options.showCommand);
    }
    // The quotes keep a path with spaces together as one argument. The string is not const because
    // CreateProcess asks for a writable command line.
    std::string commandLine = "\"" + g_dorvelPath + "\"";
    // Suspended while the probe is hooked in, so that it sees the first window created.
    DWORD flags = options.probe ? CREATE_SUSPENDED : 0;
    if (!CreateProcessA(g_dorvelPath.c_str(), &commandLine[0], nullptr, nullptr, FALSE, flags, nullptr, nullptr,
                        &startup, &app.process)) {
        *error = "CreateProcess failed for " + g_dorvelPath + ", error " + std::to_string(GetLastError());
        return false;
    }
    if (options.probe) {
        // Comes before ResumeThread: the main thread has not run yet, so no window can exist
        // before the hooks do.
        if (!HookProbe(app, error)) return false;
        ResumeThread(app.process.hThread);
    }

    // The window is looked for from the first moment; its results are read as soon as it is
    // visible, before anything else is sent to the program.
    const DWORD started = GetTickCount();
    const bool hidden = options.showCommand == SW_HIDE;
    for (;;) {
        // Searched afresh in each round: a window that is there but not yet visible does not end
        // the loop, unless the program was started hidden.
        FindMain find{app.process.dwProcessId, nullptr};
        EnumWindows(FindMainWindow, reinterpret_cast<LPARAM>(&find));
        if (find.found && (hidden || IsWindowVisible(find.found))) {
            app.main = find.found;
            break;
        }
        // A wait of 0 only asks whether the process has ended, so an early exit is reported at
        // once and not as a timeout.
        if (WaitForSingleObject(app.process.hProcess, 0) == WAIT_OBJECT_0) {
            *error = "the program ended before showing its window";
            return false;
        }
        if (GetTickCount() - started > options.startTimeoutMs) {
            *error = "no visible window of class Dorvel_main_window";
            return false;
        }
        Sleep(1);
    }
    // A window that is never shown is complete once the program waits for input.
    if (hidden) WaitForInputIdle(app.process.hProcess, options.startTimeoutMs);
    for (HWND child = GetWindow(app.main, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (app.controlCount < kControlCount) app.controls[app.controlCount] = child;
        ++app.controlCount;
    }
    // Needs app.controls filled, since the fields are matched against the windows gathered there.
    BindFields(app);
    // Taken before the wait for idle input below, so these are the results as they first appeared.
    // A result that was not bound is passed over.
    for (int field : {Energy, Reactance, PlateCapacitance}) {
        if (app.fields[field]) app.firstSeenTexts[field] = Text(app.fields[field]);
    }
    WaitForInputIdle(app.process.hProcess, options.startTimeoutMs);
    return true;
}

namespace {

// A process that Finish let go of. The list owns the handle until CheckPendingExits closes it; the
// test's name is kept for the failure message.
struct PendingExit {
    HANDLE process;
    std::string test;
};
std::vector<PendingExit> g_pendingExits;

}  // namespace

namespace {

// The tally of one enumeration: how many top-level windows the process has and whether one of them
// is visible.
struct ProcessWindows {
    DWORD processId;
    int count;
    bool visible;
};

// Returns TRUE for every window, since the count needs the enumeration to run to its end.
BOOL CALLBACK CountProcessWindows(HWND hwnd, LPARAM param) {
    auto* windows = reinterpret_cast<ProcessWindows*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == windows->processId) {
        ++windows->count;
        windows->visible = windows->visible || IsWindowVisible(hwnd);
    }
    return TRUE;
}

}  // namespace

// The probe is loaded by a thread of the driver's making in the suspended program, which runs the
// loader's start-up of the process first; only then does the program's own thread start.
bool RunWithClassTaken(ClassTakenRun* run, DWORD timeoutMs, std::string* error) {
    // The return value says only whether the probe was loaded; what the program then did is in
    // *run. The variables are set before CreateProcess because the program gets its copy of the
    // environment there.
    SetEnvironmentVariableA(kProbeEnvironmentName, nullptr);
    SetEnvironmentVariableA(kProbeTakeClassName, "1");
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::string commandLine = "\"" + g_dorvelPath + "\"";
    const BOOL created = CreateProcessA(g_dorvelPath.c_str(), &commandLine[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                                        nullptr, nullptr, &startup, &process);
    // The program has its own copy by now. Removed here on success and failure alike, so that
    // later starts do not inherit it.
    SetEnvironmentVariableA(kProbeTakeClassName, nullptr);
    if (!created) {
        *error = "CreateProcess failed, error " + std::to_string(GetLastError());
        return false;
    }
    bool loaded = false;
    // The terminating zero is copied too, since LoadLibraryA in the other process reads up to it.
    const SIZE_T pathSize = g_probePath.size() + 1;
    // The path must lie in the program's own memory: a pointer into the driver means nothing
    // there.
    void* remotePath = VirtualAllocEx(process.hProcess, nullptr, pathSize, MEM_COMMIT, PAGE_READWRITE);
    // LoadLibraryA takes one pointer, as a thread's start routine does. Windows maps kernel32 at
    // the same address in processes of the same bitness, so the address found here holds there
    // too.
    auto loadLibrary = reinterpret_cast<LPTHREAD_START_ROUTINE>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "LoadLibraryA")));
    if (remotePath && WriteProcessMemory(process.hProcess, remotePath, g_probePath.c_str(), pathSize, nullptr)) {
        HANDLE thread = CreateRemoteThread(process.hProcess, nullptr, 0, loadLibrary, remotePath, 0, nullptr);
        if (thread) {
            DWORD module = 0;
            // The thread's exit code is what LoadLibraryA returned, cut to 32 bits; 0 means that
            // the library was not loaded.
            loaded = WaitForSingleObject(thread, kStartTimeoutMs) == WAIT_OBJECT_0 && GetExitCodeThread(thread, &module) &&
                     module != 0;
            CloseHandle(thread);
        }
    }
    if (!loaded) {
        *error = "the probe could not be loaded into the suspended program";
        // The program's own thread never ran, so there is no window to close and the process is
        // ended directly.
        TerminateProcess(process.hProcess, 1);
    } else {
        ResumeThread(process.hThread);
        const DWORD started = GetTickCount();
        // The wait of 1 ms is also the pause between two looks at the windows. The loop ends with
        // the process or at the time limit.
        while (WaitForSingleObject(process.hProcess, 1) == WAIT_TIMEOUT && GetTickCount() - started < timeoutMs) {
            ProcessWindows windows{process.dwProcessId, 0, false};
            EnumWindows(CountProcessWindows, reinterpret_cast<LPARAM>(&windows));
            // The highest count over all rounds is kept, so a window that is gone by the end still
            // shows in the result.
            run->windowsSeen = std::max(run->windowsSeen, windows.count);
            run->visibleSeen = run->visibleSeen || windows.visible;
        }
        if (WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) {
            // Filled in only if the program ended by itself; after a timeout, run->exitCode keeps
            // the caller's value.
            GetExitCodeProcess(process.hProcess, &run->exitCode);
        } else {
            TerminateProcess(process.hProcess, 1);
        }
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return loaded;
}

// Ends a test's use of the program without waiting for it to exit. After a Start that created no
// process, only the probe is released.
void Finish(Dorvel& app, const char* testName) {
    ReleaseProbe(app);
    if (!app.process.hProcess) return;
    // Asked first, because posting to a window that is already gone would be reported as a failure
    // of the test.
    if (WaitForSingleObject(app.process.hProcess, 0) != WAIT_OBJECT_0 && app.main && IsWindow(app.main)) {
        Post(app.main, WM_CLOSE, 0, 0);
    }
    // Wine takes about two seconds to end a process after its last window: that wait is shared
    // by all tests at the end instead of being paid by each.
    g_pendingExits.push_back({app.process.hProcess, testName ? testName : "?"});
    CloseHandle(app.process.hThread);
    // Cleared without closing hProcess, which now belongs to the pending list. A second Finish
    // therefore returns early.
    app.process = {};
    app.main = nullptr;
}

// Waits for the processes that Finish left behind and reports each that hangs or ends with a code
// other than 0, under the name of its test. Called after the last Finish, it covers the whole run.
void CheckPendingExits() {
    for (const PendingExit& pending : g_pendingExits) {
        // Stays in place if the wait runs out and so marks a program that is still running.
        DWORD code = STILL_ACTIVE;
        // Long enough for a 32-bit program under QEMU; a program that ends at all ends well within it.
        if (WaitForSingleObject(pending.process, 60000) == WAIT_OBJECT_0) {
            GetExitCodeProcess(pending.process, &code);
        }
        if (code == STILL_ACTIVE) {
            ADD_FAILURE() << pending.test << ": the program did not end within 60 s of WM_CLOSE";
            // A hanging program is reported first and then killed, so it does not outlive the run.
            TerminateProcess(pending.process, 1);
        } else if (code != 0) {
            ADD_FAILURE() << pending.test << ": the program ended with exit code " << code << ", not 0";
        }
        CloseHandle(pending.process);
    }
    g_pendingExits.clear();
}

// Returns the exit code, or STILL_ACTIVE if the program still runs at the limit. The handle stays
// open, so Finish can follow as usual.
DWORD WaitForExit(Dorvel& app, DWORD timeoutMs) {
    DWORD code = STILL_ACTIVE;
    if (WaitForSingleObject(app.process.hProcess, timeoutMs) == WAIT_OBJECT_0) {
        GetExitCodeProcess(app.process.hProcess, &code);
    }
    return code;
}

// Sends a message and waits for its answer, but no longer than the limit, so that a hanging
// program does not hang the tests. An unanswered message is reported as a failure and returns 0,
// and the test goes on.
LRESULT Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT timeoutMs) {
    DWORD_PTR result = 0;
    // The error is judged after the call; one left over from earlier would make a plain answer of
    // 0 look like a failure.
    SetLastError(0);
    // Wine answers some messages (WM_GETFONT) across processes with 0 and no error: only an error
    // means that the message was not answered.
    if (!SendMessageTimeoutA(hwnd, message, wParam, lParam, SMTO_NORMAL, timeoutMs, &result) &&
        GetLastError() != 0) {
        ADD_FAILURE() << "message 0x" << std::hex << message << " to window " << hwnd << " was not answered";
        return 0;
    }
    return static_cast<LRESULT>(result);
}

// The wide form of Send. ListEntry needs it to get an entry's text as UTF-16, not converted to the
// system's code page.
LRESULT SendW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT timeoutMs) {
    DWORD_PTR result = 0;
    SetLastError(0);
    // Wine answers some messages (WM_GETFONT) across processes with 0 and no error: only an error
    // means that the message was not answered.
    if (!SendMessageTimeoutW(hwnd, message, wParam, lParam, SMTO_NORMAL, timeoutMs, &result) &&
        GetLastError() != 0) {
        ADD_FAILURE() << "message 0x" << std::hex << message << " to window " << hwnd << " was not answered";
        return 0;
    }
    return static_cast<LRESULT>(result);
}

// Puts a message into the queue and returns before it is handled. Callers that need its effect
// call Sync afterwards.
void Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!PostMessageA(hwnd, message, wParam, lParam)) {
        ADD_FAILURE() << "cannot post message 0x" << std::hex << message << " to window " << hwnd;
    }
}

// Reads a window's text by messages, which works across processes because the system copies the
// buffer for WM_GETTEXT. A null window gives a marker text, so a comparison with a missing control
// fails with a readable message.
std::string Text(HWND hwnd, UINT timeoutMs) {
    if (!hwnd) return "<no control>";
    const LRESULT length = Send(hwnd, WM_GETTEXTLENGTH, 0, 0, timeoutMs);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    // The size passed includes the terminating zero, the returned count does not: for "2200" the
    // length is 4, the buffer 5, the count 4.
    const LRESULT copied = Send(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]), timeoutMs);
    text.resize(static_cast<size_t>(copied));
    return text;
}

std::string Text(const Dorvel& app, Field field) { return Text(app.fields[field]); }

int TextLimit(HWND edit) { return static_cast<int>(Send(edit, EM_GETLIMITTEXT, 0, 0)); }

void SetText(HWND hwnd, const std::string& text, UINT timeoutMs) {
    Send(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), timeoutMs);
}

// The buffer starts empty, so a window that has gone in the meantime gives an empty name that
// matches no class.
std::string ClassOf(HWND hwnd) {
    char name[256] = "";
    GetClassNameA(hwnd, name, sizeof name);
    return name;
}

// A RECT is laid out as two points, so both corners are converted in one call; the null window
// stands for the screen.
RECT ClientRectIn(HWND child, HWND parent) {
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// A SendMessage is answered before the posted messages ahead of it are handled, so it proves
// nothing by itself. Instead a flag of an edit field is set directly and then cleared by a posted
// message: once it reads cleared, everything posted before has been handled. Two rounds, since a
// posted key press makes TranslateMessage post its character behind the first round's message.
void Sync(const Dorvel& app) {
    // The field serves only as the carrier of the flag. If it was not bound, the function returns
    // without waiting.
    HWND edit = app.fields[Voltage];
    if (!edit) return;
    for (int round = 0; round < 2; ++round) {
        // Sent, the flag is set at once; posted, the clearing lines up behind everything already
        // queued. With a key press, the first clearing comes before the resulting character, the
        // second one after it.
        Send(edit, EM_SETMODIFY, TRUE, 0);
        Post(edit, EM_SETMODIFY, FALSE, 0);
        const DWORD started = GetTickCount();
        while (Send(edit, EM_GETMODIFY, 0, 0)) {
            if (GetTickCount() - started > kSyncTimeoutMs) {
                ADD_FAILURE() << "the program did not handle its posted messages within " << kSyncTimeoutMs / 1000 << " s";
                return;
            }
            Sleep(1);
        }
    }
}

// Waits like Sync, but by the probe's acknowledgement instead of an edit's flag. Returns false if
// the limit passes, or if there is no probe, which is also reported as a failure.
bool WaitForPosted(Dorvel& app, DWORD timeoutMs) {
    // The system gives the same number to every process that registers the same text, so driver
    // and probe agree on it.
    static const UINT mark = RegisterWindowMessageA(kProbeMarkMessage);
    if (!app.probe || !app.probeMarked) {
        ADD_FAILURE() << "the probe is not hooked into this program";
        return false;
    }
    // One above the last mark acknowledged. The mark carries it along, so the loop below can tell
    // this acknowledgement from an older one.
    const LONG serial = app.probe->marked + 1;
    Post(app.main, mark, static_cast<WPARAM>(serial), 0);
    const DWORD started = GetTickCount();
    // The number in shared memory decides; the event only cuts the sleep short. A signal left over
    // from an earlier mark just causes one more round.
    while (app.probe->marked != serial) {
        const DWORD waited = GetTickCount() - started;
        // Each wait gets only what is left of the limit, so repeated signals cannot stretch it:
        // 300 ms into a limit of 1000, it waits 700 at most.
        if (waited >= timeoutMs || WaitForSingleObject(app.probeMarked, timeoutMs - waited) == WAIT_FAILED) return false;
    }
    return true;
}

// Posts a move, a press and a release at a point of the window's client area, then waits until
// they are handled. The real mouse pointer does not move.
void Click(const Dorvel& app, HWND hwnd, int x, int y) {
    const LPARAM at = MAKELPARAM(x, y);
    Post(hwnd, WM_MOUSEMOVE, 0, at);
    Post(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    Post(hwnd, WM_LBUTTONUP, 0, at);
    Sync(app);
}

// Clicks 2 pixels inside the right edge at half the height, then presses End, so that the caret
// stands behind the last character whatever the click hit.
void ClickField(const Dorvel& app, Field field) {
    HWND hwnd = app.fields[field];
    RECT r{};
    GetClientRect(hwnd, &r);
    Click(app, hwnd, r.right - 2, r.bottom / 2);
    Key(app, hwnd, VK_END);
}

// Posts the characters themselves, not key presses, so the keyboard layout plays no part. One Sync
// at the end covers the whole text.
void Type(const Dorvel& app, HWND hwnd, const std::string& text) {
    for (char c : text) {
        // Without the cast, a Russian letter is a negative char and would be widened with its
        // sign: 0xCF would arrive as 0xFFFFFFCF.
        Post(hwnd, WM_CHAR, static_cast<unsigned char>(c), 1);
    }
    Sync(app);
}

void TypeInto(const Dorvel& app, Field field, const std::string& text) { Type(app, app.fields[field], text); }

// Presses and releases a key. A character that belongs to it is made by the program's own message
// loop, which is why Sync takes two rounds.
void Key(const Dorvel& app, HWND hwnd, UINT virtualKey) {
    // A key message holds the scan code in bits 16 to 23 of lParam and the repeat count, here 1,
    // in the low word.
    const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC)) << 16;
    Post(hwnd, WM_KEYDOWN, virtualKey, 1 | scan);
    // The two top bits say that the key was down before and is now being released.
    Post(hwnd, WM_KEYUP, virtualKey, 1 | scan | 0xC0000000);
    Sync(app);
}

// 0 to -1 is the edit control's form for the whole text. The message is sent, so the selection
// stands before any character posted afterwards arrives.
void SelectAll(const Dorvel& app, Field field) {
    Send(app.fields[field], EM_SETSEL, 0, -1);
}

// Typing over the selection replaces it. With empty text there would be nothing to type and the
// old content would stay, so a backspace deletes the selection instead.
void ReplaceText(const Dorvel& app, Field field, const std::string& text) {
    SelectAll(app, field);
    TypeInto(app, field, text.empty() ? std::string("\b") : text);
}

// Replaces the clipboard's content with single-byte text. Returns false if the clipboard stays
// busy or the text cannot be stored.
bool SetClipboardText(const std::string& text) {
    HWND owner = ClipboardOwner();
    if (!OpenClipboardRetrying(owner)) return false;
    // Clears the old content and makes the opening window the owner; SetClipboardData relies on
    // both.
    EmptyClipboard();
    // The clipboard takes movable memory only, and CF_TEXT ends with a zero, hence the extra byte.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    bool done = false;
    if (memory) {
        std::memcpy(GlobalLock(memory), text.c_str(), text.size() + 1);
        GlobalUnlock(memory);
        done = SetClipboardData(CF_TEXT, memory) != nullptr;
        // Once stored, the memory belongs to the system and must not be freed here; only after a
        // failure is it still the driver's.
        if (!done) GlobalFree(memory);
    }
    // Reached whether or not the text was stored: while the driver holds the clipboard open, the
    // program cannot paste from it.
    CloseClipboard();
    return done;
}

// The two marker texts keep a busy clipboard and one without text apart from one that holds an
// empty text.
std::string ClipboardText() {
    if (!OpenClipboardRetrying(ClipboardOwner())) return "<clipboard busy>";
    std::string text = "<no text>";
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (const char* p = static_cast<const char*>(GlobalLock(data))) {
            // Copied while the clipboard is still open: the handle belongs to the clipboard and
            // may become invalid once it is closed.
            text = p;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

// Ctrl+V, as TranslateMessage gives it to the field: the control character 0x16.
void Paste(const Dorvel& app, Field field, const std::string& text) {
    if (!SetClipboardText(text)) ADD_FAILURE() << "cannot set the clipboard";
    // Selected first, so that the pasted text replaces the field's content instead of being
    // inserted into it.
    SelectAll(app, field);
    TypeInto(app, field, "\x16");
}

// GetFocus sees only the calling thread's focus, so the program's thread is asked for its own.
// Null means that no window has the focus or that the query failed.
HWND FocusOf(const Dorvel& app) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(app.process.dwThreadId, &info)) return nullptr;
    return info.hwndFocus;
}

// Fetches the entry as UTF-16 and converts it to Windows-1251 itself, so the result does not
// depend on the system's code page. An index that the list does not have gives a marker text.
std::string ListEntry(HWND list, int index) {
    const LRESULT length = SendW(list, CB_GETLBTEXTLEN, index, 0);
    if (length == CB_ERR) return "<no entry>";
    // The length leaves out the terminating zero that CB_GETLBTEXT writes, so one unit is added.
    std::wstring wide(static_cast<size_t>(length) + 1, L'\0');
    SendW(list, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(&wide[0]));
    char text[512] = "";
    WideCharToMultiByte(1251, 0, wide.c_str(), -1, text, sizeof text, nullptr, nullptr);
    return text;
}

// Returns CB_ERR, which is -1, while no entry is selected.
int ListSelection(const Dorvel& app) {
    return static_cast<int>(Send(app.fields[Material], CB_GETCURSEL, 0, 0));
}

// The opened list is a window of its own, not reachable through the closed list's messages
// across processes: it is looked for among the program's windows.
HWND DroppedList(const Dorvel& app) {
    FindList find{nullptr};
    EnumThreadWindows(app.process.dwThreadId, FindDroppedList, reinterpret_cast<LPARAM>(&find));
    // Tried second: the list may also hang below the combo box itself instead of among the
    // thread's top-level windows. Null means that no list is open.
    if (!find.found) EnumChildWindows(app.fields[Material], FindDroppedListChild, reinterpret_cast<LPARAM>(&find));
    return find.found;
}

// Opens the list with a click, scrolls until the entry is in view and clicks it. The ASSERT lines
// leave only this function, so the calling test goes on after a failure unless it checks for one.
void SelectByMouse(const Dorvel& app, int index) {
    HWND list = app.fields[Material];
    RECT closed{};
    GetClientRect(list, &closed);
    Click(app, list, closed.right / 2, closed.bottom / 2);
    HWND dropped = DroppedList(app);
    ASSERT_NE(dropped, nullptr) << "a click did not open the list";
    RECT client{};
    GetClientRect(dropped, &client);
    const int itemHeight = static_cast<int>(Send(dropped, LB_GETITEMHEIGHT, 0, 0));
    ASSERT_GT(itemHeight, 0);
    // Counts whole entries only: a height of 100 with entries of 16 gives 6, and the cut-off
    // seventh is not clicked.
    const int visible = client.bottom / itemHeight;
    ASSERT_GT(visible, 0) << "the opened list shows no entry";
    // Each round scrolls by one line, so twice the number of entries is ample; the bound ends the
    // loop if scrolling has no effect.
    for (int guard = 0; guard < 2 * kMaterialCount; ++guard) {
        const int top = static_cast<int>(Send(dropped, LB_GETTOPINDEX, 0, 0));
        if (index < top) {
            Post(dropped, WM_VSCROLL, SB_LINEUP, 0);
        } else if (index >= top + visible) {
            ASSERT_NE(GetWindowLongA(dropped, GWL_STYLE) & WS_VSCROLL, 0) << "entries out of view and no scroll bar";
            Post(dropped, WM_VSCROLL, SB_LINEDOWN, 0);
        } else {
            break;
        }
        // The scrolling was only posted; without this wait, the next round would read the old top
        // index and scroll too far.
        Sync(app);
    }
    // Read again, because the loop may also have ended at its bound with the entry still out of
    // view.
    const int top = static_cast<int>(Send(dropped, LB_GETTOPINDEX, 0, 0));
    ASSERT_TRUE(index >= top && index < top + visible) << "entry " << index << " not scrolled into view";
    // Aims at the middle of the entry's row: entry 10 with entry 8 on top and a height of 16 is
    // clicked at y = 2 * 16 + 8 = 40.
    Click(app, dropped, client.right / 2, (index - top) * itemHeight + itemHeight / 2);
    EXPECT_EQ(DroppedList(app), nullptr) << "the list stayed open after the click";
}

// The number of events counted so far, 0 without the probe. Taken before an action, it serves as
// the start for ProbeEvents afterwards.
int ProbeCount(const Dorvel& app) {
    return app.probe ? static_cast<int>(app.probe->count) : 0;
}

// Copies the events from the given index on, so later changes in the shared memory do not touch
// the result. A start at or beyond the count gives an empty list.
std::vector<ProbeEvent> ProbeEvents(const Dorvel& app, int from) {
    std::vector<ProbeEvent> events;
    const int count = ProbeCount(app);
    // The second bound keeps the index inside the shared array even if the count is higher than
    // its capacity.
    for (int i = from; i < count && i < kProbeMaxEvents; ++i) events.push_back(app.probe->events[i]);
    return events;
}

namespace {

// Asks the probe by a registered message. It is sent, not posted, so the program's thread has
// dealt with it when Send returns, and the callers read the shared memory only after that.
LRESULT Query(const Dorvel& app, ProbeQuery query, LPARAM argument = 0) {
    static const UINT message = RegisterWindowMessageA(kProbeQueryMessage);
    if (!app.probe) ADD_FAILURE() << "the probe is not hooked into this program";
    return Send(app.main, message, query, argument);
}

}  // namespace

// The query comes first, since it is what brings the counts up to date. Without the probe, the
// failure is already reported and zeros are returned.
ProbeObjects CountObjects(const Dorvel& app) {
    Query(app, ProbeCountObjects);
    return app.probe ? app.probe->objects : ProbeObjects{};
}

void MakeObjects(const Dorvel& app, int count) { Query(app, ProbeMakeObjects, count); }
void FreeObjects(const Dorvel& app) { Query(app, ProbeFreeObjects); }
int PaintCount(const Dorvel& app) { return app.probe ? static_cast<int>(app.probe->paints) : 0; }

// The large icon comes from slot 0 and the small one from slot 1. Without the probe, both outputs
// keep what the caller put there.
void ClassIcons(const Dorvel& app, ProbeIcon* large, ProbeIcon* small) {
    Query(app, ProbeDrawClassIcons, reinterpret_cast<LPARAM>(app.main));
    if (!app.probe) return;
    *large = app.probe->classIcons[0];
    *small = app.probe->classIcons[1];
}

// PagefileUsage is the memory committed for this process alone, in bytes. A failed query is
// reported and gives 0.
SIZE_T PrivateBytes(const Dorvel& app) {
    PROCESS_MEMORY_COUNTERS counters{};
    if (!GetProcessMemoryInfo(app.process.hProcess, &counters, sizeof counters)) {
        ADD_FAILURE() << "GetProcessMemoryInfo failed, error " << GetLastError();
        return 0;
    }
    return counters.PagefileUsage;
}

// The rectangle is in screen coordinates and includes the frame and the title bar.
Capture CaptureWindow(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return CaptureScreen(r);
}

// Moves the wanted part from client to screen coordinates, so it follows the window wherever it
// stands.
Capture CaptureClient(HWND hwnd, int x, int y, int width, int height) {
    POINT origin{x, y};
    ClientToScreen(hwnd, &origin);
    return CaptureScreen({origin.x, origin.y, origin.x + width, origin.y + height});
}

// Copies part of the screen into a bitmap whose memory the driver can read. A rectangle without
// area returns early, before anything is created that would need releasing.
Capture CaptureScreen(const RECT& r) {
    Capture capture;
    capture.width = r.right - r.left;
    capture.height = r.bottom - r.top;
    if (capture.width <= 0 || capture.height <= 0) return capture;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = capture.width;
    info.bmiHeader.biHeight = -capture.height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, capture.width, capture.height, screen, r.left, r.top, SRCCOPY);
    // Drawing calls may wait in a batch; without the flush, the memory could be read before the
    // copy has arrived.
    GdiFlush();
    const DWORD* p = static_cast<const DWORD*>(bits);
    capture.pixels.assign(p, p + static_cast<size_t>(capture.width) * capture.height);
    // Drops the unused fourth byte, whose content is not defined and would make equal colours
    // compare as different.
    for (DWORD& pixel : capture.pixels) pixel &= 0x00FFFFFF;
    // The bitmap has to leave the device context before it can be deleted.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return capture;
}

// A 24-bit bottom-up bitmap file, the plainest form every viewer reads.
bool SaveBitmap(const Capture& capture, const std::string& path) {
    // Each row fills up to a multiple of 4 bytes: 3 pixels take 9 bytes and are stored as 12.
    const int rowBytes = (capture.width * 3 + 3) & ~3;
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = capture.width;
    header.biHeight = capture.height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(rowBytes) * capture.height;
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;  // "BM"
    file.bfOffBits = sizeof file + sizeof header;
    file.bfSize = file.bfOffBits + header.biSizeImage;
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    std::fwrite(&file, sizeof file, 1, out);
    std::fwrite(&header, sizeof header, 1, out);
    // Made of zeros, and the loop writes colour bytes only, so the filling bytes at a row's end
    // stay 0.
    std::vector<unsigned char> row(static_cast<size_t>(rowBytes), 0);
    for (int y = capture.height - 1; y >= 0; --y) {
        for (int x = 0; x < capture.width; ++x) {
            const DWORD pixel = capture.At(x, y);
            row[x * 3 + 0] = static_cast<unsigned char>(pixel);
            row[x * 3 + 1] = static_cast<unsigned char>(pixel >> 8);
            row[x * 3 + 2] = static_cast<unsigned char>(pixel >> 16);
        }
        std::fwrite(row.data(), 1, row.size(), out);
    }
    // Counts as success only if the buffered rest could be written too.
    return std::fclose(out) == 0;
}

// Fills *image from an uncompressed 24-bit file, top row first, whichever way the file stores its
// rows. A file that ends early is refused, but some rows may be filled in by then.
bool ReadBitmap(const std::string& path, Capture* image, std::string* error) {
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) {
        *error = "cannot open " + path;
        return false;
    }
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER header{};
    bool ok = std::fread(&file, sizeof file, 1, in) == 1 && std::fread(&header, sizeof header, 1, in) == 1 &&
              file.bfType == 0x4D42 && header.biBitCount == 24 && header.biCompression == BI_RGB &&
              header.biWidth > 0 && header.biHeight != 0 && std::fseek(in, file.bfOffBits, SEEK_SET) == 0;
    if (ok) {
        // Rows are stored bottom up unless the height is negative, each filled up to 4 bytes.
        const bool bottomUp = header.biHeight > 0;
        image->width = header.biWidth;
        image->height = bottomUp ? header.biHeight : -header.biHeight;
        image->pixels.assign(static_cast<size_t>(image->width) * image->height, 0);
        std::vector<unsigned char> row(static_cast<size_t>((image->width * 3 + 3) & ~3));
        for (int i = 0; ok && i < image->height; ++i) {
            ok = std::fread(row.data(), 1, row.size(), in) == row.size();
            // Turns the file's row number into the picture's: with a height of 4, stored row 0
            // becomes y = 3 in a bottom-up file.
            const int y = bottomUp ? image->height - 1 - i : i;
            for (int x = 0; ok && x < image->width; ++x) {
                image->pixels[static_cast<size_t>(y) * image->width + x] =
                    (DWORD{row[x * 3 + 2]} << 16) | (DWORD{row[x * 3 + 1]} << 8) | row[x * 3];
            }
        }
    }
    std::fclose(in);
    if (!ok) *error = path + " is no complete 24-bit bitmap file";
    return ok;
}

Capture PictureOnScreen(const Dorvel& app) {
    return CaptureClient(app.main, kPictureX, kPictureY, kPictureWidth, kPictureHeight);
}

// Loads the reference picture at the first call and returns the same object afterwards. If the
// file cannot be read, the failure is reported that one time.
const Capture& PlatePicture() {
    static Capture picture;
    static bool read = false;
    if (!read) {
        read = true;
        std::string error;
        if (!ReadBitmap(VARNITZ_E2E_PLATE_PICTURE, &picture, &error)) {
            ADD_FAILURE() << error;
            // ReadBitmap may have left part of the picture; emptied, it cannot be taken for a
            // complete reference.
            picture = Capture();
        }
    }
    return picture;
}

namespace {

// Turns the program's Windows-1251 text into UTF-8 for messages. Beyond 200 bytes, only the length
// and the first 40 characters are shown.
std::string Readable(const std::string& cp1251) {
    if (cp1251.size() > 200) return "<" + std::to_string(cp1251.size()) + " characters beginning \"" + Readable(cp1251.substr(0, 40)) + "\">";
    std::wstring wide(cp1251.size() + 1, L'\0');
    MultiByteToWideChar(1251, 0, cp1251.c_str(), -1, &wide[0], static_cast<int>(wide.size()));
    std::string utf8(wide.size() * 3 + 1, '\0');
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, &utf8[0], static_cast<int>(utf8.size()), nullptr, nullptr);
    // Cuts the spare room and the terminating zero, which n includes; 0 stands for a failed
    // conversion.
    utf8.resize(n > 0 ? n - 1 : 0);
    return utf8;
}

}  // namespace

// Overwrites the results with a marker and checks that it stays, so a result found changed later
// was written by the program after this point.
void MarkResults(const Dorvel& app) {
    for (Field result : {Energy, Reactance, PlateCapacitance}) SetText(app.fields[result], kKept);
    for (Field result : {Energy, Reactance, PlateCapacitance}) {
        ASSERT_TEXT(Text(app, result), kKept) << "writing a marker into a result recomputed something";
    }
}

void ExpectResults(const Dorvel& app, const char* energy, const char* reactance, const char* plate) {
    EXPECT_TEXT(Text(app, Energy), energy);
    EXPECT_TEXT(Text(app, Reactance), reactance);
    EXPECT_TEXT(Text(app, PlateCapacitance), plate);
}

::testing::AssertionResult ShowsThePicture(const char* expression, const Capture& shot) {
    static int mismatches = 0;
    const Capture& expected = PlatePicture();
    if (expected.pixels.empty()) return ::testing::AssertionFailure() << "no picture to compare with";
    // Comes before the pixel loop, which uses one index for both pictures and so needs them equal
    // in size.
    if (shot.width != expected.width || shot.height != expected.height) {
        return ::testing::AssertionFailure() << expression << " is " << shot.width << " by " << shot.height << ", the picture "
                                             << expected.width << " by " << expected.height;
    }
    size_t differing = 0, first = 0;
    // Runs backwards, so the last difference met, the one left in first, is the nearest to the top
    // left.
    for (size_t i = shot.pixels.size(); i-- > 0;) {
        if (shot.pixels[i] == expected.pixels[i]) continue;
        ++differing;
        first = i;
    }
    if (differing == 0) return ::testing::AssertionSuccess();
    // Numbered through the whole run, so that each mismatch keeps its own file.
    const std::string path = ArtifactDirectory() + "\\picture-mismatch-" + std::to_string(++mismatches) + ".bmp";
    SaveBitmap(shot, path);
    char pixels[96];
    std::snprintf(pixels, sizeof pixels, "0x%06lX instead of 0x%06lX", static_cast<unsigned long>(shot.pixels[first]),
                  static_cast<unsigned long>(expected.pixels[first]));
    return ::testing::AssertionFailure() << expression << ": " << differing << " of " << shot.pixels.size()
                                         << " pixels differ from plate_picture.bmp, the first at (" << first % shot.width
                                         << ", " << first / shot.width << "): " << pixels << "; saved as " << path;
}

::testing::AssertionResult SameText(const char* actualExpression, const char* expectedExpression,
                                    const std::string& actual, const std::string& expected) {
    // Compares the raw bytes; the conversion to UTF-8 serves the message alone and cannot
    // influence the outcome.
    if (actual == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actualExpression << " is \"" << Readable(actual) << "\", expected \""
                                         << Readable(expected) << "\" (" << expectedExpression << ")";
}

}  // namespace e2e
