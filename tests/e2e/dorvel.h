// Driving Dorvel.exe from another process, as a user and as Windows would: starting it, finding
// its window and controls, reading and writing them with window messages, typing into them through
// their own keyboard handling, and closing it. Texts are Windows-1251 bytes throughout.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "probe_log.h"
#include "varnitz/form.h"

namespace e2e {

// The form's fields by the program's own names.
using varnitz::CapacitanceField;
using varnitz::EnergyField;
using varnitz::FieldId;
using varnitz::FrequencyField;
using varnitz::kFieldCount;
using varnitz::MaterialList;
using varnitz::PermittivityField;
using varnitz::PlateCapacitanceField;
using varnitz::ReactanceField;
using varnitz::SideAField;
using varnitz::SideBField;
using varnitz::ThicknessField;
using varnitz::VoltageField;
constexpr int kNoField = -1;

// What the tests check the program against, written from its description (expected.cpp): the
// controls, the list, the start texts, the window's size and style, the picture's place.
// Everything else the tests need of the program (its field numbering, class name, the exit code of
// a start without a window, resource identifiers, version) is its own.

struct ControlRow {
    const char* className;
    const char* text;  // nullptr: no text at creation
    DWORD style;
    int x, y, width, height;
    int id;
    int field;  // Field, or kNoField for frames and labels
};

constexpr int kControlCount = 34;
extern const ControlRow kControls[kControlCount];
// Controls the tests reach by their place in kControls, beside those bound to a field.
constexpr int kVoltageLabel = 1;  // "Напряжение:"
constexpr int kLowerFrame = 16;   // "Плоский конденсатор", the one control under the picture

constexpr int kMaterialCount = 24;
constexpr int kDefaultMaterial = 10;
extern const char* const kMaterialNames[kMaterialCount];

// The permittivity each entry writes, and the plate capacitance with the start texts of a, b and d.
struct MaterialResult {
    const char* permittivity;
    const char* plate;
};
extern const MaterialResult kMaterialResults[kMaterialCount];

// What each field shows when the window first comes up, indexed by FieldId: the inputs' texts at
// creation, the results computed from them, the default material's name.
extern const char* const kStartTexts[kFieldCount];

const char* FieldName(int field);

// The main window: its outer size, fixed, and the style it is created with.
constexpr int kWindowWidth = 430;
constexpr int kWindowHeight = 480;
constexpr DWORD kWindowStyle = 0x00CA0000;  // caption, system menu, minimise box; hidden

// The one limit of every wait for the program: a message answered, posted messages handled, a
// paint done, a start, an exit. Generous, so that only a program that hangs reaches it: a loaded
// machine, or one holding the program to a quarter of a core, answers well within it. Where the
// program runs emulated (a 32-bit exe through QEMU) it is kEmulatedSlowdown times as long. No wait
// of the tests stands on a time of its own: each waits for a condition, bounded by this.
constexpr DWORD kHangLimitMs = 120000;
constexpr DWORD kEmulatedSlowdown = 5;
DWORD HangLimitMs();
// Finds whether the program at `path` runs emulated: a 32-bit exe where QEMU's entry for 32-bit x86
// is registered and enabled with the kernel (Z: is the Unix root under Wine).
void ChooseHangLimit(const std::string& path);
// A script may ask for a longer limit still (--message-timeout-ms); never a shorter one.
void RaiseHangLimit(DWORD limitMs);

struct Dorvel {
    PROCESS_INFORMATION process{};
    HWND main = nullptr;
    HWND controls[kControlCount] = {};  // children in z-order, top first: creation order when right
    int controlCount = 0;               // how many children were found
    HWND fields[kFieldCount] = {};      // by the control table's binding
    HHOOK hooks[4] = {};
    HANDLE probeMapping = nullptr;
    ProbeLog* probe = nullptr;
    HANDLE probeMarked = nullptr;  // set by the probe when it sees a marker taken
    // Results read as soon as the window was first seen visible, before any input.
    std::string firstSeenTexts[kFieldCount];
};

struct StartOptions {
    bool probe = false;    // the probe hooked into the program's thread before it runs at all
    int showCommand = -1;  // -1: none given, the system's default
};

void SetDorvelPath(const std::string& path);
void SetProbePath(const std::string& path);
const std::string& DorvelPath();

// Starts the program and waits for its window to be visible and idle; false and a reason when not.
bool Start(Dorvel& app, const StartOptions& options, std::string* error);
// Closes the window by WM_CLOSE unless already gone; the exit code is checked later (see e2e_main).
void Finish(Dorvel& app, const char* testName);
// Starts the program with its start-up made to fail before its first instruction: the main
// window's class name already taken in it (the probe, loaded into it, registers it), or the main
// window's creation refused (a hook of the probe on its thread). Watches for a window of the
// program until the program ends or the timeout passes. False and a reason when the fault could
// not be planted.
enum class StartFault { ClassTaken, WindowRefused };
struct FailedStartRun {
    DWORD exitCode = STILL_ACTIVE;  // STILL_ACTIVE: still running at the timeout, and ended then
    int windowsSeen = 0;            // top-level windows of the program, visible or not
    bool visibleSeen = false;
};
bool RunWithStartFault(StartFault fault, FailedStartRun* run, DWORD timeoutMs, std::string* error);
// Waits for the process to end; its exit code, or STILL_ACTIVE after the timeout.
DWORD WaitForExit(Dorvel& app, DWORD timeoutMs);
// Waits for every program closed by Finish and fails for each that did not end with exit code 0.
void CheckPendingExits();

// Window messages with a timeout. The W form is used where a text comes back through a pointer that
// the system copies between the processes in Unicode (list entries).
LRESULT Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT timeoutMs = HangLimitMs());
LRESULT SendW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT timeoutMs = HangLimitMs());
void Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Windows-1251 bytes and UTF-16, by the system's 1251 table: the driver's texts mean the same
// whatever the code page it runs under. Every text below crosses to the program in UTF-16.
std::wstring Wide(const std::string& text);
std::string Narrow(const std::wstring& text);

std::string Text(HWND hwnd, UINT timeoutMs = HangLimitMs());  // WM_GETTEXT, Windows-1251
// WM_SETTEXT: triggers the field's rules like any change of its text.
void SetText(HWND hwnd, const std::string& text, UINT timeoutMs = HangLimitMs());
std::string Text(const Dorvel& app, FieldId field);
int TextLimit(HWND edit);  // EM_GETLIMITTEXT: the most the user can type or paste
std::string ClassOf(HWND hwnd);
RECT ClientRectIn(HWND child, HWND parent);  // the child's window rectangle in the parent's client coordinates

// Waits until the program's thread has handled every message posted to it so far.
void Sync(const Dorvel& app);
// The same through the probe in one round and without polling: a marker posted behind the rest is
// reported when the program takes it. A key press posted here must make no character, since
// TranslateMessage would post that behind the marker. False when not seen within the timeout.
bool WaitForPosted(Dorvel& app, DWORD timeoutMs = HangLimitMs());

// Keyboard and mouse, posted to the control as the system would deliver them.
void Click(const Dorvel& app, HWND hwnd, int x, int y);
void ClickField(const Dorvel& app, FieldId field);  // a click near the right end: focus, caret at the end
void Type(const Dorvel& app, HWND hwnd, const std::string& text);  // WM_CHAR per character
void TypeInto(const Dorvel& app, FieldId field, const std::string& text);
void Key(const Dorvel& app, HWND hwnd, UINT virtualKey);  // WM_KEYDOWN and WM_KEYUP
void SelectAll(const Dorvel& app, FieldId field);
// Select all, type; "" empties the field by Backspace.
void ReplaceText(const Dorvel& app, FieldId field, const std::string& text);

// The clipboard as text in Windows-1251, or as any Unicode text.
bool SetClipboardText(const std::string& text);
bool SetClipboardWide(const std::wstring& text);
std::string ClipboardText();
void Paste(const Dorvel& app, FieldId field, const std::string& text);  // select all, clipboard, Ctrl+V

// The thread's keyboard focus, as the system keeps it.
HWND FocusOf(const Dorvel& app);

// The material list.
std::string ListEntry(HWND list, int index);  // CB_GETLBTEXT through the W message
int ListSelection(const Dorvel& app);
HWND DroppedList(const Dorvel& app);  // the list box window of the opened list, or nullptr
// A click on the closed list; then the opened list once it is drawn (its selected entry shows
// highlighted on the screen), or nullptr, with a failure that names the wait.
HWND OpenListByClick(const Dorvel& app);
// Opens the list with a click, scrolls the entry into view with the list's scroll bar, clicks it.
void SelectByMouse(const Dorvel& app, int index);

// The probe's records, from `from` on.
std::vector<ProbeEvent> ProbeEvents(const Dorvel& app, int from = 0);
int ProbeCount(const Dorvel& app);

// What the probe counts inside the program (a ProbedDorvelTest): its drawing and window objects,
// and the paints of its main window so far.
ProbeObjects CountObjects(const Dorvel& app);
void MakeObjects(const Dorvel& app, int count);  // `count` more of each kind, kept by the probe
void FreeObjects(const Dorvel& app);
int PaintCount(const Dorvel& app);
// The main window's class icons, large and small, drawn inside the program at their own sizes.
void ClassIcons(const Dorvel& app, ProbeIcon* large, ProbeIcon* small);
// The program's private memory in bytes: GetProcessMemoryInfo's PagefileUsage, the commit charge
// (Windows gives the same as PrivateUsage). Wine leaves PrivateUsage 0 and fills this one with the
// resident anonymous memory of the Unix process: RssAnon and VmSwap of /proc/<pid>/status.
SIZE_T PrivateBytes(const Dorvel& app);

// Pixels of the screen inside the window's rectangle, 32 bits a pixel, top row first.
struct Capture {
    int width = 0, height = 0;
    std::vector<DWORD> pixels;  // 0x00RRGGBB
    DWORD At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
Capture CaptureScreen(const RECT& screen);
Capture CaptureWindow(HWND hwnd);
Capture CaptureClient(HWND hwnd, int x, int y, int width, int height);  // a rectangle of the client area
// Draws now what the window and its children wait to have drawn (RDW_UPDATENOW sends the paints,
// to another process too, and returns once they are handled), then waits until the program has
// handled its queue and answered a sent message: after that, it draws nothing more unasked.
void DrawNow(const Dorvel& app, HWND hwnd);
// The screen once the main window and the opened list, if any, are drawn (DrawNow).
Capture CaptureSettled(const Dorvel& app, const RECT& screen);
bool SaveBitmap(const Capture& capture, const std::string& path);
// A 24-bit bitmap file, as SaveBitmap writes it and as the program's picture is kept in the sources.
bool ReadBitmap(const std::string& path, Capture* image, std::string* error);

// Where the program paints its picture, in client coordinates, at its own size (expected.cpp).
constexpr int kPictureX = 175;
constexpr int kPictureY = 190;
constexpr int kPictureWidth = 240;
constexpr int kPictureHeight = 250;
constexpr RECT kPictureRect = {kPictureX, kPictureY, kPictureX + kPictureWidth, kPictureY + kPictureHeight};
Capture PictureOnScreen(const Dorvel& app);
// The picture's rectangle, drawn and shot again until it shows the picture file's pixels or the
// hang limit is reached (a paint reaches the display once the program next waits for input); the
// last shot, for EXPECT_PICTURE to judge.
Capture PictureOnceShown(const Dorvel& app);
// resources/plate_picture.bmp, the source of the program's picture resource; empty when unreadable.
const Capture& PlatePicture();
const std::string& ArtifactDirectory();
void SetArtifactDirectory(const std::string& path);
// Another run's artefact folder whose pictures this run's must equal (codepage_walk.sh); empty: none.
const std::string& ReferenceDirectory();
void SetReferenceDirectory(const std::string& path);

}  // namespace e2e
