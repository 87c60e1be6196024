// Starting Dorvel.exe, with or without the probe hooked into it, finding its window and controls,
// closing it and collecting its exit codes; the probe's records and queries.
#include "dorvel.h"

#include <psapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace e2e {
namespace {

std::string gDorvelPath;
// How long Start, the remote load in RunWithStartFault and CheckPendingExits wait before they
// count the program as hung. RaiseHangLimit can only lengthen it.
DWORD gHangLimitMs = kHangLimitMs;
std::string gProbePath;
std::string gArtifactDirectory = ".";
std::string gReferenceDirectory;
// The probe as loaded into the driver itself, once, at the first start that needs a hook.
// SetWindowsHookExA wants a module handle and a procedure address from the calling process,
// although these hooks run inside the program.
HMODULE gProbe;
// Raised before each use, so that two programs started by one driver never share a block of
// memory: the first name ends in 1, the next in 2.
int gProbeSerial;

// One process's top-level windows: how many, whether any is visible, and its main window.
struct ProcessWindows {
    DWORD processId;
    int count;
    bool visible;
    HWND main;
};

// EnumWindows passes the top-level windows of every process, so the others are filtered out by
// process identifier. When several windows have the main window's class, the first one enumerated
// is kept.
BOOL CALLBACK CollectProcessWindow(HWND hwnd, LPARAM param) {
    auto* windows = reinterpret_cast<ProcessWindows*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == windows->processId) {
        ++windows->count;
        windows->visible = windows->visible || IsWindowVisible(hwnd);
        if (!windows->main && ClassOf(hwnd) == kMainWindowClass) windows->main = hwnd;
    }
    // FALSE would end the enumeration here, and the count and the visibility would miss the
    // windows still to come.
    return TRUE;
}

ProcessWindows WindowsOf(DWORD processId) {
    ProcessWindows windows{processId, 0, false, nullptr};
    EnumWindows(CollectProcessWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

// Sets the four hooks on the program's first thread alone. If one fails, those already set stay in
// app.hooks, where ReleaseProbe finds and removes them.
bool HookProbe(Dorvel& app, std::string* error) {
    if (!gProbe) gProbe = LoadLibraryA(gProbePath.c_str());
    if (!gProbe) {
        *error = "cannot load the probe " + gProbePath;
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
        auto proc = reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(GetProcAddress(gProbe, kHooks[i].name)));
        app.hooks[i] = proc ? SetWindowsHookExA(kHooks[i].type, proc, gProbe, app.process.dwThreadId) : nullptr;
        if (!app.hooks[i]) {
            *error = std::string("cannot set the hook ") + kHooks[i].name;
            return false;
        }
    }
    return true;
}

// A block of shared memory for the probe, named in the environment that the program inherits.
bool CreateProbeLog(Dorvel& app, std::string* error) {
    // With driver process 1234 and its first probed start, the memory is "VarnitzE2eProbe.1234.1"
    // and the event "VarnitzE2eProbe.1234.1.marked".
    char name[96];
    std::snprintf(name, sizeof name, "VarnitzE2eProbe.%lu.%d", GetCurrentProcessId(), ++gProbeSerial);
    // INVALID_HANDLE_VALUE asks for memory backed by the paging file, which the system hands out
    // zeroed: the log's count, paints and marked start at 0 with no further set-up.
    app.probeMapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(ProbeLog), name);
    if (app.probeMapping) {
        app.probe =
            static_cast<ProbeLog*>(MapViewOfFile(app.probeMapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(ProbeLog)));
    }
    if (!app.probe) {
        *error = "cannot create the probe's shared memory";
        return false;
    }
    // An auto-reset event, unset at first: each successful wait clears it again, so that an
    // earlier marker cannot satisfy the wait for a later one.
    app.probeMarked = CreateEventA(nullptr, FALSE, FALSE, (std::string(name) + kProbeMarkEventSuffix).c_str());
    // This changes the driver's own environment, which CreateProcessA copies into the program, so
    // it has to come before the program is created. The name stays set afterwards, which is why a
    // start without the probe removes it.
    SetEnvironmentVariableA(kProbeEnvironmentName, name);
    return true;
}

// Fields are set to null as they are released, so a second call does nothing, and ProbeCount,
// ProbeEvents and PaintCount afterwards report nothing instead of reading unmapped memory. Events
// still wanted must be copied before this.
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
            RECT r = ClientRectIn(app.controls[i], app.main);
            // Window class names ignore case, hence _stricmp. Only the top left corner is
            // compared: a control of the wrong size is still bound.
            if (_stricmp(ClassOf(app.controls[i]).c_str(), row.className) == 0 && r.left == row.x && r.top == row.y) {
                app.fields[row.field] = app.controls[i];
                break;
            }
        }
    }
}

}  // namespace

void SetDorvelPath(const std::string& path) { gDorvelPath = path; }
DWORD HangLimitMs() { return gHangLimitMs; }
// Takes the larger value, so the order of several calls does not matter and none can shorten a
// limit set before.
void RaiseHangLimit(DWORD limitMs) { gHangLimitMs = std::max(gHangLimitMs, limitMs); }

namespace {

// The machine field of a PE file's header; 0 when unreadable.
WORD MachineOf(const std::string& path) {
    WORD machine = 0;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return 0;
    IMAGE_DOS_HEADER dos{};
    DWORD signature = 0;
    // Each read depends on the one before: the DOS header gives the offset of the PE signature,
    // and the machine field follows that signature directly. A failure at an earlier step leaves
    // the 0 from the initialisation.
    if (std::fread(&dos, sizeof dos, 1, file) == 1 && dos.e_magic == IMAGE_DOS_SIGNATURE &&
        std::fseek(file, dos.e_lfanew, SEEK_SET) == 0 && std::fread(&signature, sizeof signature, 1, file) == 1 &&
        signature == IMAGE_NT_SIGNATURE && std::fread(&machine, sizeof machine, 1, file) != 1) {
        machine = 0;
    }
    std::fclose(file);
    return machine;
}

// binfmt_misc's entry for 32-bit x86 reads "enabled" on its first line while it takes such programs.
bool QemuRunsThirtyTwoBit() {
    // Z: is the drive under which Wine shows the host's root directory by default. Where the entry
    // cannot be opened, the answer is no and the hang limit stays as it is.
    FILE* entry = std::fopen("Z:\\proc\\sys\\fs\\binfmt_misc\\qemu-i386", "rb");
    if (!entry) return false;
    char line[16] = "";
    const bool enabled = std::fgets(line, sizeof line, entry) && std::strncmp(line, "enabled", 7) == 0;
    std::fclose(entry);
    return enabled;
}

}  // namespace

// The host is asked only about a 32-bit x86 program. A file that cannot be read gives machine 0
// and leaves the limit alone.
void ChooseHangLimit(const std::string& path) {
    if (MachineOf(path) == IMAGE_FILE_MACHINE_I386 && QemuRunsThirtyTwoBit())
        RaiseHangLimit(kHangLimitMs * kEmulatedSlowdown);
}
void SetProbePath(const std::string& path) { gProbePath = path; }
const std::string& DorvelPath() { return gDorvelPath; }
const std::string& ArtifactDirectory() { return gArtifactDirectory; }
void SetArtifactDirectory(const std::string& path) { gArtifactDirectory = path; }
const std::string& ReferenceDirectory() { return gReferenceDirectory; }
void SetReferenceDirectory(const std::string& path) { gReferenceDirectory = path; }

// On success the main window, its controls, the bound fields and the first texts of the results
// are filled in. On failure *error says why, and app may already hold a probe log, hooks or a
// process, which Finish takes care of.
bool Start(Dorvel& app, const StartOptions& options, std::string* error) {
    if (options.probe) {
        if (!CreateProbeLog(app, error)) return false;
    } else {
        SetEnvironmentVariableA(kProbeEnvironmentName, nullptr);
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    // SW_HIDE is 0, so only a negative value means that no show command is given. Without
    // STARTF_USESHOWWINDOW the program would not be told of wShowWindow at all.
    if (options.showCommand >= 0) {
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = static_cast<WORD>(options.showCommand);
    }
    // The quotes keep a path with spaces together as one argument.
    std::string commandLine = "\"" + gDorvelPath + "\"";
    // Suspended while the probe is hooked in, so that it sees the first window created.
    DWORD flags = options.probe ? CREATE_SUSPENDED : 0;
    if (!CreateProcessA(gDorvelPath.c_str(), &commandLine[0], nullptr, nullptr, FALSE, flags, nullptr, nullptr,
                        &startup, &app.process)) {
        *error = "CreateProcess failed for " + gDorvelPath + ", error " + std::to_string(GetLastError());
        return false;
    }
    if (options.probe) {
        if (!HookProbe(app, error)) return false;
        ResumeThread(app.process.hThread);
    }

    // The window is looked for from the first moment; its results are read as soon as it is
    // visible, before anything else is sent to the program.
    const DWORD started = GetTickCount();
    const bool hidden = options.showCommand == SW_HIDE;
    for (;;) {
        const HWND main = WindowsOf(app.process.dwProcessId).main;
        // With SW_HIDE the window is not expected to become visible, so its existence has to be
        // enough, or the loop would run into the time limit.
        if (main && (hidden || IsWindowVisible(main))) {
            app.main = main;
            break;
        }
        // Checked on every round, so that a program that fails early is reported at once and not
        // as a missing window after the whole limit.
        if (WaitForSingleObject(app.process.hProcess, 0) == WAIT_OBJECT_0) {
            *error = "the program ended before showing its window";
            return false;
        }
        if (GetTickCount() - started > HangLimitMs()) {
            *error = "no visible window of class Dorvel_main_window";
            return false;
        }
        Sleep(1);
    }
    // A window that is never shown is complete once the program waits for input.
    if (hidden) WaitForInputIdle(app.process.hProcess, HangLimitMs());
    for (HWND child = GetWindow(app.main, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (app.controlCount < kControlCount) app.controls[app.controlCount] = child;
        ++app.controlCount;
    }
    BindFields(app);
    // Taken before the second wait for idle, so that these texts show what the results held when
    // the window was first found. Read later, they could hide results that are filled in only
    // after the window appears.
    for (int field : {EnergyField, ReactanceField, PlateCapacitanceField}) {
        if (app.fields[field]) app.firstSeenTexts[field] = Text(app.fields[field]);
    }
    WaitForInputIdle(app.process.hProcess, HangLimitMs());
    return true;
}

namespace {

struct PendingExit {
    HANDLE process;
    std::string test;
};
std::vector<PendingExit> gPendingExits;

}  // namespace

// The class is taken by the probe, loaded by a thread of the driver's making in the suspended
// program, which runs the loader's start-up of the process first; only then does the program's own
// thread start. The window is refused by a hook of the probe on that thread, set before it starts.
bool RunWithStartFault(StartFault fault, FailedStartRun* run, DWORD timeoutMs, std::string* error) {
    // Returns whether the fault was planted, not how the program took it: that goes into *run. The
    // shared memory's name is removed first, since an earlier probed start may have left it in the
    // environment.
    SetEnvironmentVariableA(kProbeEnvironmentName, nullptr);
    if (fault == StartFault::ClassTaken) SetEnvironmentVariableA(kProbeTakeClassName, "1");
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::string commandLine = "\"" + gDorvelPath + "\"";
    const BOOL created = CreateProcessA(gDorvelPath.c_str(), &commandLine[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                                        nullptr, nullptr, &startup, &process);
    // The program has its own copy of the environment by now. Left set in the driver, the variable
    // would reach every program started later.
    SetEnvironmentVariableA(kProbeTakeClassName, nullptr);
    if (!created) {
        *error = "CreateProcess failed, error " + std::to_string(GetLastError());
        return false;
    }
    bool planted = false;
    HHOOK refusal = nullptr;
    if (fault == StartFault::ClassTaken) {
        const SIZE_T pathSize = gProbePath.size() + 1;
        // LoadLibraryA will run inside the program and can read only the program's memory, so the
        // path is copied there, with its terminating zero.
        void* remotePath = VirtualAllocEx(process.hProcess, nullptr, pathSize, MEM_COMMIT, PAGE_READWRITE);
        // The address is looked up in the driver and used in the program. That relies on both
        // having kernel32 at the same base, as processes of the same bitness do.
        auto loadLibrary = reinterpret_cast<LPTHREAD_START_ROUTINE>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "LoadLibraryA")));
        if (remotePath && WriteProcessMemory(process.hProcess, remotePath, gProbePath.c_str(), pathSize, nullptr)) {
            HANDLE thread = CreateRemoteThread(process.hProcess, nullptr, 0, loadLibrary, remotePath, 0, nullptr);
            if (thread) {
                DWORD module = 0;
                // The thread's exit code is what LoadLibraryA returned, cut to 32 bits: 0 means
                // that the DLL was not loaded. The wait has to succeed first, because a thread
                // still running gives a code too.
                planted = WaitForSingleObject(thread, HangLimitMs()) == WAIT_OBJECT_0 &&
                          GetExitCodeThread(thread, &module) && module != 0;
                CloseHandle(thread);
            }
        }
        if (!planted) *error = "the probe could not be loaded into the suspended program";
    } else {
        if (!gProbe) gProbe = LoadLibraryA(gProbePath.c_str());
        auto proc = gProbe ? reinterpret_cast<HOOKPROC>(
                                 reinterpret_cast<void*>(GetProcAddress(gProbe, "ProbeRefuseMainWindowHook")))
                           : nullptr;
        refusal = proc ? SetWindowsHookExA(WH_CBT, proc, gProbe, process.dwThreadId) : nullptr;
        planted = refusal != nullptr;
        if (!planted) *error = "cannot set the hook ProbeRefuseMainWindowHook from " + gProbePath;
    }
    if (!planted) {
        // The program is still suspended here. Resumed without the fault, it would start normally
        // and tell nothing about failing.
        TerminateProcess(process.hProcess, 1);
    } else {
        ResumeThread(process.hThread);
        const DWORD started = GetTickCount();
        // The 1 ms wait is also the pause between two samples. windowsSeen keeps the highest
        // number of windows in any one sample, not a total over the run.
        while (WaitForSingleObject(process.hProcess, 1) == WAIT_TIMEOUT && GetTickCount() - started < timeoutMs) {
            const ProcessWindows windows = WindowsOf(process.dwProcessId);
            run->windowsSeen = std::max(run->windowsSeen, windows.count);
            run->visibleSeen = run->visibleSeen || windows.visible;
        }
        if (WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) {
            // Written only when the program ended by itself. After a timeout run->exitCode keeps
            // the value that the caller gave it.
            GetExitCodeProcess(process.hProcess, &run->exitCode);
        } else {
            TerminateProcess(process.hProcess, 1);
        }
    }
    if (refusal) UnhookWindowsHookEx(refusal);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return planted;
}

void Finish(Dorvel& app, const char* testName) {
    ReleaseProbe(app);
    // A start can fail after the shared memory is made but before there is a process, so the probe
    // is released ahead of this return. It also ends a second call for the same app.
    if (!app.process.hProcess) return;
    if (WaitForSingleObject(app.process.hProcess, 0) != WAIT_OBJECT_0 && app.main && IsWindow(app.main)) {
        Post(app.main, WM_CLOSE, 0, 0);
    }
    // Wine takes about two seconds to end a process after its last window: that wait is shared
    // by all tests at the end instead of being paid by each.
    gPendingExits.push_back({app.process.hProcess, testName ? testName : "?"});
    CloseHandle(app.process.hThread);
    app.process = {};
    app.main = nullptr;
}

void CheckPendingExits() {
    for (const PendingExit& pending : gPendingExits) {
        // STILL_ACTIVE stands for "did not end" and is replaced only after a successful wait. A
        // program that hangs is reported under its test's name and terminated, so that it does not
        // outlive the driver.
        DWORD code = STILL_ACTIVE;
        if (WaitForSingleObject(pending.process, HangLimitMs()) == WAIT_OBJECT_0) {
            GetExitCodeProcess(pending.process, &code);
        }
        if (code == STILL_ACTIVE) {
            ADD_FAILURE() << pending.test << ": the program did not end within " << HangLimitMs() / 1000
                          << " s of WM_CLOSE";
            TerminateProcess(pending.process, 1);
        } else if (code != 0) {
            ADD_FAILURE() << pending.test << ": the program ended with exit code " << code << ", not 0";
        }
        CloseHandle(pending.process);
    }
    gPendingExits.clear();
}

// Gives STILL_ACTIVE when the time runs out. The process handle stays open, so Finish is still
// needed.
DWORD WaitForExit(Dorvel& app, DWORD timeoutMs) {
    DWORD code = STILL_ACTIVE;
    if (WaitForSingleObject(app.process.hProcess, timeoutMs) == WAIT_OBJECT_0) {
        GetExitCodeProcess(app.process.hProcess, &code);
    }
    return code;
}

int ProbeCount(const Dorvel& app) { return app.probe ? static_cast<int>(app.probe->count) : 0; }

// Copies the events from index `from`, usually an earlier ProbeCount, so that a test sees only
// what its own action caused. The count is read once: events recorded during the copying are left
// out.
std::vector<ProbeEvent> ProbeEvents(const Dorvel& app, int from) {
    std::vector<ProbeEvent> events;
    const int count = ProbeCount(app);
    for (int i = from; i < count && i < kProbeMaxEvents; ++i) events.push_back(app.probe->events[i]);
    return events;
}

namespace {

LRESULT Query(const Dorvel& app, ProbeQuery query, LPARAM argument = 0) {
    // Registering the same string gives the same message number in every process of the session,
    // so the driver and the probe agree on it without exchanging it.
    static const UINT message = RegisterWindowMessageA(kProbeQueryMessage);
    // The failure does not stop the test, so callers that read the answer check app.probe again.
    if (!app.probe) ADD_FAILURE() << "the probe is not hooked into this program";
    return Send(app.main, message, query, argument);
}

}  // namespace

ProbeObjects CountObjects(const Dorvel& app) {
    Query(app, ProbeCountObjects);
    return app.probe ? app.probe->objects : ProbeObjects{};
}

void MakeObjects(const Dorvel& app, int count) { Query(app, ProbeMakeObjects, count); }
void FreeObjects(const Dorvel& app) { Query(app, ProbeFreeObjects); }
int PaintCount(const Dorvel& app) { return app.probe ? static_cast<int>(app.probe->paints) : 0; }

// Without the probe neither output is written.
void ClassIcons(const Dorvel& app, ProbeIcon* large, ProbeIcon* small) {
    Query(app, ProbeDrawClassIcons, reinterpret_cast<LPARAM>(app.main));
    if (!app.probe) return;
    *large = app.probe->classIcons[0];
    *small = app.probe->classIcons[1];
}

SIZE_T PrivateBytes(const Dorvel& app) {
    PROCESS_MEMORY_COUNTERS counters{};
    if (!GetProcessMemoryInfo(app.process.hProcess, &counters, sizeof counters)) {
        ADD_FAILURE() << "GetProcessMemoryInfo failed, error " << GetLastError();
        return 0;
    }
    return counters.PagefileUsage;
}

}  // namespace e2e
