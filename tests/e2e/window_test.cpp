// The main window as a whole: closing it, its fixed size, the show command, a second instance.
#include <gtest/gtest.h>

#include <algorithm>

#include "fixture.h"
#include "program.h"

namespace e2e {
namespace {

constexpr LPARAM kAltDown = 1 << 29;  // the context code of a key pressed with Alt

BOOL CALLBACK FindShownMenu(HWND hwnd, LPARAM found) {
    if (ClassOf(hwnd) != "#32768" || !IsWindowVisible(hwnd)) return TRUE;
    *reinterpret_cast<bool*>(found) = true;
    return FALSE;
}

// A popup menu of the program's thread is on the screen.
bool ShownMenuOf(const Dorvel& app) {
    bool found = false;
    EnumThreadWindows(app.process.dwThreadId, FindShownMenu, reinterpret_cast<LPARAM>(&found));
    return found;
}

// A point of the main window, in screen coordinates, whose hit test gives `code`.
bool FindHit(HWND main, LRESULT code, POINT* at) {
    RECT r{};
    GetWindowRect(main, &r);
    for (int y = r.top; y < r.top + 40; ++y) {
        for (int x = r.right - 1; x > r.right - 120; --x) {
            if (Send(main, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == code) {
                *at = {x, y};
                return true;
            }
        }
    }
    return false;
}

enum CloseWay { CloseMessage, SystemMenuClose, AltF4ToWindow, AltF4ToField, CloseBoxClick };
struct Closing {
    const char* name;
    CloseWay way;
};
constexpr Closing kClosings[] = {
    // name               way
    // clang-format off
    {"WmClose",           CloseMessage},
    {"SystemMenuClose",   SystemMenuClose},
    {"AltF4",             AltF4ToWindow},
    {"AltF4InAField",     AltF4ToField},
    {"CloseBox",          CloseBoxClick},
    // clang-format on
};

class Close : public DorvelTest, public ::testing::WithParamInterface<Closing> {};

TEST_P(Close, EndsTheProcessWithExitCodeZero) {
    const Closing& c = GetParam();
    const LPARAM f4 = 1 | (static_cast<LPARAM>(MapVirtualKeyA(VK_F4, MAPVK_VK_TO_VSC)) << 16) | kAltDown;
    switch (c.way) {
        case CloseMessage: Post(app.main, WM_CLOSE, 0, 0); break;
        case SystemMenuClose: Post(app.main, WM_SYSCOMMAND, SC_CLOSE, 0); break;
        case AltF4ToWindow:
            Post(app.main, WM_SYSKEYDOWN, VK_F4, f4);
            Post(app.main, WM_SYSKEYUP, VK_F4, f4 | 0xC0000000);
            break;
        case AltF4ToField:
            ClickField(app, CapacitanceField);
            ASSERT_EQ(FocusOf(app), app.fields[CapacitanceField]);
            Post(app.fields[CapacitanceField], WM_SYSKEYDOWN, VK_F4, f4);
            Post(app.fields[CapacitanceField], WM_SYSKEYUP, VK_F4, f4 | 0xC0000000);
            break;
        case CloseBoxClick: {
            POINT box{};
            ASSERT_TRUE(FindHit(app.main, HTCLOSE, &box)) << "no close box on the caption";
            SetCursorPos(box.x, box.y);
            Post(app.main, WM_NCLBUTTONDOWN, HTCLOSE, MAKELPARAM(box.x, box.y));
            POINT client = box;
            ScreenToClient(app.main, &client);
            Post(app.main, WM_LBUTTONUP, 0, MAKELPARAM(client.x, client.y));
            break;
        }
    }
    EXPECT_EQ(WaitForExit(app, HangLimitMs()), 0u);
    EXPECT_FALSE(IsWindow(app.main));
}

INSTANTIATE_TEST_SUITE_P(Ways, Close, ::testing::ValuesIn(kClosings), CaseName<Closing>);

// What a user can do to the frame: double-click the caption, drag a border, use the system menu.
// (WM_SYSCOMMAND with SC_MAXIMIZE or SC_SIZE sent by another program does maximise and size the
// window under Wine: the default handling does not look at the style; the program leaves both to it.)
using FixedSize = ProbedDorvelTest;

TEST_F(FixedSize, NoUserActionMaximisesOrResizesTheWindow) {
    RECT before{};
    GetWindowRect(app.main, &before);
    POINT caption{};
    ASSERT_TRUE(FindHit(app.main, HTCAPTION, &caption));
    Post(app.main, WM_NCLBUTTONDBLCLK, HTCAPTION, MAKELPARAM(caption.x, caption.y));
    Sync(app);
    EXPECT_FALSE(IsZoomed(app.main)) << "a double click on the caption maximised the window";

    // Every point of the frame answers as a plain border, none as a sizing edge or corner.
    const POINT edges[] = {
        {before.left, (before.top + before.bottom) / 2},
        {before.right - 1, (before.top + before.bottom) / 2},
        {(before.left + before.right) / 2, before.bottom - 1},
        {(before.left + before.right) / 2, before.top},
        {before.left, before.top},
        {before.right - 1, before.bottom - 1},
    };
    for (const POINT& p : edges) {
        const LRESULT hit = Send(app.main, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
        EXPECT_TRUE(hit < HTSIZEFIRST || hit > HTSIZELAST) << "hit test " << hit << " at " << p.x << "," << p.y;
        EXPECT_NE(hit, HTGROWBOX);
    }

    // The system menu, opened with Alt+Space and closed with Escape: Size and Maximise greyed.
    const int from = ProbeCount(app);
    const LPARAM space = 1 | (static_cast<LPARAM>(MapVirtualKeyA(VK_SPACE, MAPVK_VK_TO_VSC)) << 16) | kAltDown;
    Post(app.main, WM_SYSKEYDOWN, VK_SPACE, space);
    Post(app.main, WM_SYSKEYUP, VK_SPACE, space | 0xC0000000);
    // Escape only once the menu shows: its entries are set for the window's style as it opens, and
    // the keys that open it pass through the queue more than once (a character, then a command).
    const DWORD started = GetTickCount();
    do {
        Sync(app);
    } while (!ShownMenuOf(app) && GetTickCount() - started < HangLimitMs());
    EXPECT_TRUE(ShownMenuOf(app)) << "no menu shown within " << HangLimitMs() / 1000 << " s of Alt+Space";
    Key(app, app.main, VK_ESCAPE);
    Key(app, app.main, VK_ESCAPE);
    const std::vector<ProbeEvent> events = ProbeEvents(app, from);
    auto menu =
        std::find_if(events.begin(), events.end(), [](const ProbeEvent& e) { return e.kind == ProbeSystemMenu; });
    ASSERT_NE(menu, events.end()) << "Alt+Space opened no system menu";
    for (int i = 0; i < kProbeMenuCommandCount; ++i) {
        const UINT command = kProbeMenuCommands[i];
        const int state = menu->menuStates[i];
        SCOPED_TRACE("system menu command 0x" + std::to_string(command));
        if (command == SC_SIZE || command == SC_MAXIMIZE) {
            EXPECT_TRUE(state == -1 || (state & MF_GRAYED)) << "state " << state;
        } else if (command != SC_RESTORE) {
            EXPECT_TRUE(state != -1 && !(state & (MF_GRAYED | MF_DISABLED))) << "state " << state;
        }
    }
    RECT after{};
    GetWindowRect(app.main, &after);
    EXPECT_EQ(after.right - after.left, kWindowWidth);
    EXPECT_EQ(after.bottom - after.top, kWindowHeight);
}

struct ShowCase {
    const char* name;
    int command;
    bool visible;
    bool iconic;
};
constexpr ShowCase kShowCases[] = {
    // name             show command          visible iconic
    // clang-format off
    {"Normal",          SW_SHOWNORMAL,        true,   false},
    {"Minimised",       SW_SHOWMINNOACTIVE,   true,   true},
    {"Hidden",          SW_HIDE,              false,  false},
    // clang-format on
};

class ShowCommand : public ::testing::TestWithParam<ShowCase> {};

TEST_P(ShowCommand, IsHonoured) {
    const ShowCase& c = GetParam();
    Dorvel app;
    StartOptions options;
    options.showCommand = c.command;
    std::string error;
    ASSERT_TRUE(Start(app, options, &error)) << error;
    EXPECT_EQ(IsWindowVisible(app.main) != FALSE, c.visible);
    EXPECT_EQ(IsIconic(app.main) != FALSE, c.iconic);
    EXPECT_TEXT(Text(app, PlateCapacitanceField), kStartTexts[PlateCapacitanceField]);
    Finish(app, c.name);
}

INSTANTIATE_TEST_SUITE_P(Start, ShowCommand, ::testing::ValuesIn(kShowCases), CaseName<ShowCase>);

// Activation gives the focus to the main window itself, not to the field that had it: typing
// starts after a click into a field.
using Focus = DorvelTest;

TEST_F(Focus, ActivationFocusesTheMainWindowNotTheLastField) {
    EXPECT_EQ(FocusOf(app), app.main) << "at start";
    ClickField(app, CapacitanceField);
    ASSERT_EQ(FocusOf(app), app.fields[CapacitanceField]);
    Send(app.main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    Send(app.main, WM_SYSCOMMAND, SC_RESTORE, 0);
    Sync(app);
    EXPECT_EQ(FocusOf(app), app.main) << "after minimise and restore";
}

TEST(SecondInstance, HasAWindowOfItsOwn) {
    Dorvel first, second;
    std::string error;
    ASSERT_TRUE(Start(first, {}, &error)) << error;
    ASSERT_TRUE(Start(second, {}, &error)) << error;
    EXPECT_NE(first.main, second.main);
    ReplaceText(first, VoltageField, "1");
    EXPECT_TEXT(Text(first, EnergyField), "1.65e-006");
    EXPECT_TEXT(Text(second, VoltageField), kStartTexts[VoltageField]);
    EXPECT_TEXT(Text(second, EnergyField), kStartTexts[EnergyField]);
    Finish(second, "HasAWindowOfItsOwn/second");
    Finish(first, "HasAWindowOfItsOwn/first");
}

// Thicker frames, as Windows 10 and later draw them: a caption of 40 pixels (CaptionHeight -600,
// in twips, in the user's window metrics, which a program reads when it starts). At 430 by 480 the
// client area would cut off the layout's bottom; the window grows just enough to keep 450 rows.
class ThickFrame : public DorvelTest {
protected:
    static constexpr char kMetrics[] = "Control Panel\\Desktop\\WindowMetrics";
    void SetUp() override {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kMetrics, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        const char height[] = "-600";
        const LONG set =
            RegSetValueExA(key, "CaptionHeight", 0, REG_SZ, reinterpret_cast<const BYTE*>(height), sizeof height);
        RegCloseKey(key);
        ASSERT_EQ(set, ERROR_SUCCESS);
        DorvelTest::SetUp();
    }
    void TearDown() override {
        DorvelTest::TearDown();
        // Back to the default for every later start.
        RegDeleteKeyValueA(HKEY_CURRENT_USER, kMetrics, "CaptionHeight");
    }
};

TEST_F(ThickFrame, WindowGrowsJustEnoughForTheLayout) {
    RECT outer{}, client{};
    GetWindowRect(app.main, &outer);
    GetClientRect(app.main, &client);
    EXPECT_EQ(outer.right - outer.left, kWindowWidth) << "wide enough already";
    EXPECT_EQ(outer.bottom - outer.top, 497);
    EXPECT_EQ(client.right, 424);
    EXPECT_EQ(client.bottom, 450) << "the layout reaches to row 450";
}

// A start that cannot make its window: the class name is taken in the program before its own code
// runs, so that its registration fails, or the creation of its main window is refused. It ends at
// once, shows nothing, and says in its exit code that it did not run. A crash would end it nonzero
// as well, with an exception code: the code must be the program's own.
static_assert(varnitz::kNoWindowExitCode != 0, "a failed start reported as success");
struct FailedStart {
    const char* name;
    StartFault fault;
    bool noWindowAtAll;  // a refused window exists for the moment of its creation hook
};
constexpr FailedStart kFailedStarts[] = {
    // name             fault                       no window at all
    // clang-format off
    {"ClassTaken",      StartFault::ClassTaken,     true},
    {"WindowRefused",   StartFault::WindowRefused,  false},
    // clang-format on
};

class StartWithoutWindow : public ::testing::TestWithParam<FailedStart> {};

TEST_P(StartWithoutWindow, EndsNonzeroAndShowsNothing) {
    const FailedStart& c = GetParam();
    FailedStartRun run;
    std::string error;
    ASSERT_TRUE(RunWithStartFault(c.fault, &run, HangLimitMs(), &error)) << error;
    EXPECT_EQ(run.exitCode, static_cast<DWORD>(varnitz::kNoWindowExitCode))
        << (run.exitCode == STILL_ACTIVE ? "still running after 15 s" : "exit code");
    EXPECT_FALSE(run.visibleSeen) << "a window was shown";
    if (c.noWindowAtAll) {
        EXPECT_EQ(run.windowsSeen, 0) << "windows of the program";
    }
}

INSTANTIATE_TEST_SUITE_P(Start, StartWithoutWindow, ::testing::ValuesIn(kFailedStarts), CaseName<FailedStart>);

}  // namespace
}  // namespace e2e
