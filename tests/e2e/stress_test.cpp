// The window under stress: ten thousand typed characters and deletions over the seven input
// fields, each followed by a repaint; a thousand material selections by keyboard and mouse; texts
// of a megabyte pasted and set into the free-text fields. Throughout, the program spends at most a
// second of its own processor time on any step, message or repaint: judged by what it did, not by
// how busy the machine was beside it (the wall-clock times are printed too). Afterwards a known set of inputs gives the known
// results, and the program's drawing and window objects and its memory are back where they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

#include "edit_model.h"
#include "fixture.h"

namespace e2e {
namespace {

constexpr int kKeystrokes = 10000;  // typed characters and deletions; each is followed by a repaint
constexpr int kSelections = 1000;
constexpr int kMouseSelectionEvery = 3;  // every third selection with the mouse, the others with keys
constexpr int kFieldChangeEvery = 16;    // on average, a click into another field
constexpr size_t kMaxTypedLength = 12;   // longer texts are only shortened: Wine's edit control grows slow
constexpr size_t kPastedLength = 1 << 20;
// Wine hands a sent message's text to the receiving window procedure on that thread's stack: under
// Wine 10 a million characters overflowed the default 2 MiB stack and ended the program, which now
// reserves 16 MiB. A million characters must go through.
constexpr size_t kSetLength = 1000000;
constexpr int kKeystrokesBesideLongTexts = 60;  // in fields whose rules read the long texts
// The program's processor time for each step, answer and repaint, and for each long text.
constexpr double kBoundMs = 1000;
constexpr double kLongTextBoundMs = 10000;
// Private memory after the keystrokes and selections, against before: no growth beyond the heap's
// granularity. A read buffer leaked at each keystroke adds over a megabyte here.
constexpr SIZE_T kMemoryNoise = 256 << 10;
// After the long texts: Wine's edit control keeps its text and undo buffers at the largest size
// they have had, two bytes a character, which is 4 MB for each of the three fields that held a
// million characters, and the heap keeps freed blocks. A leaked read of a long text would add a
// megabyte or two at each of the keystrokes beside them.
constexpr SIZE_T kLongTextMemory = 32 << 20;

constexpr FieldId kInputs[] = {VoltageField, CapacitanceField, FrequencyField,   SideAField,
                               SideBField,   ThicknessField,   PermittivityField};
constexpr int kInputCount = static_cast<int>(std::size(kInputs));
constexpr FieldId kFreeTextInputs[] = {CapacitanceField, ThicknessField, PermittivityField};
constexpr char kNonDigits[] = "abxyz.-e";

// The inputs typed back to their start texts at the end, in this order: the permittivity before
// the thickness, whose change recomputes the plate capacitance with it.
constexpr FieldId kStartInputOrder[] = {PermittivityField, VoltageField, CapacitanceField, FrequencyField,
                                        SideAField,        SideBField,   ThicknessField};

// A moment by the wall clock and by the program's own processor time (user and kernel, of all its
// threads); under Wine the latter is the Unix process's, counted in the kernel's ticks.
struct Moment {
    double wallMs;
    double cpuMs;
};

Moment Now(const Dorvel& app) {
    FILETIME created, exited, kernel, user;
    double cpuMs = 0;
    if (GetProcessTimes(app.process.hProcess, &created, &exited, &kernel, &user)) {
        const auto ms = [](const FILETIME& t) {
            return static_cast<double>(ULONGLONG{t.dwHighDateTime} << 32 | t.dwLowDateTime) / 10000;
        };
        cpuMs = ms(kernel) + ms(user);
    } else {
        ADD_FAILURE() << "GetProcessTimes of the program failed, error " << GetLastError();
    }
    return {NowMs(), cpuMs};
}

struct Durations {
    const char* name;
    std::vector<double> ms;     // wall clock
    std::vector<double> cpuMs;  // the program's processor time

    void Add(const Moment& from, const Moment& to) {
        ms.push_back(to.wallMs - from.wallMs);
        cpuMs.push_back(to.cpuMs - from.cpuMs);
    }
    void Clear() {
        ms.clear();
        cpuMs.clear();
    }
    static double Max(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }
    static double Percentile(const std::vector<double>& v, double p) {
        if (v.empty()) return 0;
        std::vector<double> sorted = v;
        std::sort(sorted.begin(), sorted.end());
        return sorted[static_cast<size_t>(p / 100 * static_cast<double>(sorted.size() - 1))];
    }
    double MaxCpu() const { return Max(cpuMs); }
    double TotalCpu() const { return std::accumulate(cpuMs.begin(), cpuMs.end(), 0.0); }
    void Print() const {
        // clang-format off
        std::printf("    %-34s %6zu, wall max %8.2f ms, 99th percentile %7.2f ms, median %6.2f ms;"
                    " program's CPU max %7.2f ms, total %9.1f ms\n",
                    name, ms.size(), Max(ms), Percentile(ms, 99), Percentile(ms, 50), MaxCpu(), TotalCpu());
        // clang-format on
    }
};

SIZE_T KiB(SIZE_T bytes) { return bytes >> 10; }

class StressInput : public ProbedDorvelTest {
protected:
    Durations answers{"WM_NULL answered after a step", {}, {}};
    Durations steps{"step posted until handled", {}, {}};
    Durations repaints{"repaint (RDW_UPDATENOW)", {}, {}};
    Durations mouseSelections{"selection by mouse, whole", {}, {}};
    Durations longTexts{"long text pasted or set", {}, {}};
    Random random{20240611u};
    EditModel edits[kFieldCount];
    FieldId focused = VoltageField;
    int typed = 0, refused = 0, backspaces = 0, deletes = 0, caretKeys = 0, repainted = 0, redrawsAskedAgain = 0;
    int keySelections = 0, mouseSelectionCount = 0, mismatches = 0;

    // The figures count from here on.
    void ClearFigures() {
        for (Durations* d : {&answers, &steps, &repaints, &mouseSelections, &longTexts}) d->Clear();
        typed = refused = backspaces = deletes = caretKeys = repainted = redrawsAskedAgain = keySelections =
            mouseSelectionCount = 0;
    }

    // A synchronous message sent while the step may still be under way.
    void Answer() {
        DWORD_PTR result = 0;
        const Moment started = Now(app);
        if (!SendMessageTimeoutA(app.main, WM_NULL, 0, 0, SMTO_NORMAL, HangLimitMs(), &result)) {
            ADD_FAILURE() << "WM_NULL not answered within " << HangLimitMs() / 1000 << " s";
        }
        answers.Add(started, Now(app));
    }

    void Handled(const Moment& posted, Durations& into) {
        if (!WaitForPosted(app)) ADD_FAILURE() << "posted messages not handled within " << HangLimitMs() / 1000 << " s";
        into.Add(posted, Now(app));
    }

    void PostKey(HWND hwnd, UINT key) {
        const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyA(key, MAPVK_VK_TO_VSC)) << 16;
        Post(hwnd, WM_KEYDOWN, key, 1 | scan);
        Post(hwnd, WM_KEYUP, key, 1 | scan | 0xC0000000);
    }

    // A click at the right end of the field and End: the focus there, the caret after the text.
    void Focus(FieldId field) {
        HWND hwnd = app.fields[field];
        RECT r{};
        GetClientRect(hwnd, &r);
        const LPARAM at = MAKELPARAM(r.right - 2, r.bottom / 2);
        const Moment posted = Now(app);
        Post(hwnd, WM_MOUSEMOVE, 0, at);
        Post(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
        Post(hwnd, WM_LBUTTONUP, 0, at);
        PostKey(hwnd, VK_END);
        Answer();
        Handled(posted, steps);
        focused = field;
        edits[field].text = Text(app, field);
        edits[field].caret = edits[field].text.size();
    }

    // Each repaint waits for its paint, counted by the probe, before the next is asked for.
    // RDW_UPDATENOW sends it, unless the program's own loop took it first; a redraw after which a
    // round through the program's queue brought no paint is asked for again (under Wine, on a busy
    // machine, one was once followed by none in 60 s while the program answered all the while).
    void Repaint() {
        const Moment started = Now(app);
        const int paints = PaintCount(app);
        int requests = 0;
        while (PaintCount(app) == paints) {
            if (NowMs() - started.wallMs > HangLimitMs()) {
                ADD_FAILURE() << "repaint " << repainted + 1 << ": no paint within " << HangLimitMs() / 1000 << " s of "
                              << requests << " redraws";
                break;
            }
            RedrawWindow(app.main, &kPictureRect, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
            ++requests;
            if (PaintCount(app) == paints && !WaitForPosted(app)) {
                ADD_FAILURE() << "repaint " << repainted + 1 << ": posted messages not handled within "
                              << HangLimitMs() / 1000 << " s";
                break;
            }
        }
        redrawsAskedAgain += requests - 1;
        repaints.Add(started, Now(app));
        ++repainted;
    }

    // One key into the focused field, chosen at random; true when it typed or deleted a character.
    bool TypeOneKey() {
        EditModel& edit = edits[focused];
        HWND hwnd = app.fields[focused];
        const bool grow = edit.text.size() < kMaxTypedLength;
        int roll = random.Below(100);
        if (!grow && roll < 60) roll = 60 + random.Below(32);
        const KeyKind kind = roll < 60   ? Character
                             : roll < 80 ? Backspace
                             : roll < 92 ? Delete
                             : roll < 95 ? Home
                             : roll < 98 ? Left
                                         : End;
        const char c = roll < 45 ? static_cast<char>('0' + random.Below(10))
                                 : kNonDigits[random.Below(static_cast<int>(sizeof kNonDigits - 1))];
        const Moment posted = Now(app);
        switch (kind) {
            case Character:
            case Backspace: Post(hwnd, WM_CHAR, kind == Backspace ? VK_BACK : static_cast<unsigned char>(c), 1); break;
            case Delete: PostKey(hwnd, VK_DELETE); break;
            case Home: PostKey(hwnd, VK_HOME); break;
            case Left: PostKey(hwnd, VK_LEFT); break;
            case End: PostKey(hwnd, VK_END); break;
        }
        Answer();
        Handled(posted, steps);
        const size_t before = edit.text.size();
        Apply(edit, kind, c);
        if (kind == Character) (edit.text.size() > before ? typed : refused) += 1;
        if (kind == Backspace) ++backspaces;
        if (kind == Delete) ++deletes;
        if (kind >= Home) ++caretKeys;
        CheckText(focused);
        return kind <= Delete;
    }

    void CheckText(FieldId field) {
        const std::string actual = Text(app, field);
        if (actual == edits[field].text) return;
        if (++mismatches <= 5) {
            ADD_FAILURE() << FieldName(field) << " holds \"" << actual << "\", the keys typed make \""
                          << edits[field].text << "\"";
        }
        edits[field].text = actual;  // go on from what the field holds
        edits[field].caret = std::min(edits[field].caret, actual.size());
    }

    void TypeKeys(int keystrokes) {
        for (int done = 0; done < keystrokes;) {
            if (random.Below(kFieldChangeEvery) == 0) Focus(kInputs[random.Below(kInputCount)]);
            if (TypeOneKey()) {
                ++done;
                Repaint();
            }
        }
    }

    // One selection, different from the current one; the permittivity is marked first, and the
    // selection must write it again.
    void SelectOne(int count) {
        const int current = ListSelection(app);
        SetText(app.fields[PermittivityField], kKept);
        int expected;
        if (count % kMouseSelectionEvery == kMouseSelectionEvery - 1) {
            expected = (current + 1 + random.Below(kMaterialCount - 1)) % kMaterialCount;
            const Moment started = Now(app);
            SelectByMouse(app, expected);
            mouseSelections.Add(started, Now(app));
            Answer();
            ++mouseSelectionCount;
        } else {
            // Down, Up, Home or End, whichever moves the selection.
            constexpr UINT kKeys[] = {VK_DOWN, VK_UP, VK_HOME, VK_END};
            UINT key;
            do {
                key = kKeys[random.Below(static_cast<int>(std::size(kKeys)))];
                expected = key == VK_DOWN   ? current + 1
                           : key == VK_UP   ? current - 1
                           : key == VK_HOME ? 0
                                            : kMaterialCount - 1;
            } while (expected < 0 || expected >= kMaterialCount || expected == current);
            const Moment posted = Now(app);
            PostKey(app.fields[MaterialList], key);
            Answer();
            Handled(posted, steps);
            ++keySelections;
        }
        EXPECT_EQ(ListSelection(app), expected) << "selection " << count;
        EXPECT_NE(Text(app, PermittivityField), kKept) << "selection " << count << " wrote no permittivity";
    }

    // A click opens the list and gives it the focus; Escape closes it again without a change.
    void FocusList() {
        RECT closed{};
        GetClientRect(app.fields[MaterialList], &closed);
        Click(app, app.fields[MaterialList], closed.right / 2, closed.bottom / 2);
        Key(app, app.fields[MaterialList], VK_ESCAPE);
    }

    void SelectMaterials(int count) {
        FocusList();
        for (int i = 0; i < count; ++i) SelectOne(i);
    }

    // The start inputs typed over whatever the fields hold; the results known from the start.
    void TypeStartInputs() {
        if (ListSelection(app) != kDefaultMaterial) SelectByMouse(app, kDefaultMaterial);
        for (FieldId field : kStartInputOrder) {
            const Moment started = Now(app);
            ReplaceText(app, field, kStartTexts[field]);
            steps.Add(started, Now(app));
            Answer();
        }
        for (FieldId field : kStartInputOrder) {
            EXPECT_TEXT(Text(app, field), kStartTexts[field]);
            edits[field].text = kStartTexts[field];
            edits[field].caret = edits[field].text.size();
        }
        ExpectResults(app, kStartTexts[EnergyField], kStartTexts[ReactanceField], kStartTexts[PlateCapacitanceField]);
    }

    // Every count taken in the same state: start texts, the focus in the voltage field.
    ProbeObjects Objects() {
        ClickField(app, VoltageField);
        focused = VoltageField;
        return CountObjects(app);
    }

    void LongTexts() {
        // Letters after the number: Wine's edit control lays out long runs of digits very slowly.
        std::string pasted(kPastedLength, 'x');
        pasted.replace(0, 4, "2.5e");
        ASSERT_TRUE(SetClipboardText(pasted));
        for (FieldId field : kFreeTextInputs) {
            SCOPED_TRACE(FieldName(field));
            Focus(field);
            Send(app.fields[field], EM_SETSEL, 0, -1);
            const Moment posted = Now(app);
            Post(app.fields[field], WM_CHAR, 0x16, 1);  // Ctrl+V
            Answer();
            Handled(posted, longTexts);
            // The edit control takes no more than its limit: 30,000 under Wine, 32,767 on Windows.
            EXPECT_EQ(Send(app.fields[field], WM_GETTEXTLENGTH, 0, 0), TextLimit(app.fields[field]));
        }
        std::string set(kSetLength, 'y');
        set.replace(0, 3, "7.5");
        for (FieldId field : kFreeTextInputs) {
            SCOPED_TRACE(FieldName(field));
            const Moment started = Now(app);
            SetText(app.fields[field], set);
            longTexts.Add(started, Now(app));
            Answer();
            EXPECT_EQ(Send(app.fields[field], WM_GETTEXTLENGTH, 0, 0), static_cast<LRESULT>(kSetLength));
        }
        // Keys in the fields whose rules read the long texts: the voltage and the frequency read the
        // capacitance, the sides read the thickness and the permittivity.
        constexpr FieldId kBeside[] = {VoltageField, FrequencyField, SideAField, SideBField};
        for (int i = 0; i < kKeystrokesBesideLongTexts; ++i) {
            const FieldId field = kBeside[i / 2 % std::size(kBeside)];
            if (i % 2 == 0) Focus(field);
            const Moment posted = Now(app);
            Post(app.fields[field], WM_CHAR, i % 2 == 0 ? '1' : VK_BACK, 1);
            Answer();
            Handled(posted, steps);
            Apply(edits[field], i % 2 == 0 ? Character : Backspace, '1');
            CheckText(field);
        }
    }
};

TEST_F(StressInput, WindowKeepsAnsweringAndEndsWithTheRightResultsObjectsAndMemory) {
    const double started = NowMs();
    for (const ControlRow& row : kControls) {
        if (row.field != kNoField) edits[row.field].digitsOnly = (row.style & ES_NUMBER) != 0;
    }
    Focus(VoltageField);
    // A little of everything first, so that what the program or the system makes once is there
    // before the counts are taken.
    TypeKeys(200);
    SelectMaterials(12);
    TypeStartInputs();
    const ProbeObjects objectsBefore = Objects();
    const SIZE_T memoryBefore = PrivateBytes(app);
    const int paintsBefore = PaintCount(app);
    ClearFigures();

    TypeKeys(kKeystrokes);
    const int typedKeystrokes = typed + backspaces + deletes + refused;
    SelectMaterials(kSelections);
    TypeStartInputs();
    const ProbeObjects objectsMiddle = Objects();
    const SIZE_T memoryMiddle = PrivateBytes(app);

    LongTexts();
    const SIZE_T memoryLong = PrivateBytes(app);
    TypeStartInputs();
    const ProbeObjects objectsAfter = Objects();
    const SIZE_T memoryAfter = PrivateBytes(app);
    const int paints = PaintCount(app) - paintsBefore;

    // clang-format off
    std::printf("    keystrokes: %d (%d characters typed, %d refused by digits-only fields, %d backspaces, %d deletes), "
                "%d caret keys; %d repaints (%d redraws asked for again), %d paints seen\n",
                typedKeystrokes, typed, refused, backspaces, deletes, caretKeys, repainted, redrawsAskedAgain, paints);
    std::printf("    selections: %d by keys, %d by mouse; long texts: %zu characters pasted and %zu set into each of "
                "3 fields, %d keys beside them\n",
                keySelections, mouseSelectionCount, kPastedLength, kSetLength, kKeystrokesBesideLongTexts);
    // clang-format on
    for (const Durations* d : {&answers, &steps, &repaints, &mouseSelections, &longTexts}) d->Print();
    PrintObjects("before", objectsBefore);
    PrintObjects("after keys, selections", objectsMiddle);
    PrintObjects("after long texts", objectsAfter);
    // clang-format off
    std::printf("    private memory: %zu KiB before, %zu KiB after keys and selections, %zu KiB holding long texts, "
                "%zu KiB at the end\n",
                KiB(memoryBefore), KiB(memoryMiddle), KiB(memoryLong), KiB(memoryAfter));
    // clang-format on
    std::printf("    run time %.1f s\n", (NowMs() - started) / 1000);

    EXPECT_GE(typedKeystrokes, kKeystrokes);
    EXPECT_EQ(mismatches, 0) << "field texts that differ from the keys typed";
    EXPECT_GE(paints, repainted);
    // A processor time that never grows would make every bound below hold for nothing.
    EXPECT_GT(steps.TotalCpu(), 0.0) << "the program's processor time was not read";
    EXPECT_LE(answers.MaxCpu(), kBoundMs) << "the program's processor time, ms";
    EXPECT_LE(steps.MaxCpu(), kBoundMs) << "the program's processor time, ms";
    EXPECT_LE(repaints.MaxCpu(), kBoundMs) << "the program's processor time, ms";
    EXPECT_LE(mouseSelections.MaxCpu(), kBoundMs) << "the program's processor time, ms";
    EXPECT_LE(longTexts.MaxCpu(), kLongTextBoundMs) << "the program's processor time, ms";
    EXPECT_PRED_FORMAT2(SameObjects, objectsBefore, objectsMiddle);
    EXPECT_PRED_FORMAT2(SameObjects, objectsBefore, objectsAfter);
    EXPECT_LE(memoryMiddle, memoryBefore + kMemoryNoise) << "KiB: " << KiB(memoryBefore) << " -> " << KiB(memoryMiddle);
    EXPECT_LE(memoryAfter, memoryBefore + kLongTextMemory)
        << "KiB: " << KiB(memoryBefore) << " -> " << KiB(memoryAfter);
    EXPECT_PICTURE(PictureOnceShown(app));
}

}  // namespace
}  // namespace e2e
