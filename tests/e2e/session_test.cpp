// One long session with the program, judged after every action by an independent reference: the
// release stage runs it against the shipped 32-bit exe under 32-bit Wine, where nothing else drives
// that build as deeply (see tests/release/session_win32.sh). Typing, Backspace and Delete, pastes
// of short, long and extreme texts, and every material picked with the mouse and with keys; after
// each action the driver's own account of the form (which rule runs on which change) must match
// every field it could have changed. Only messages that Wine carries between processes are used:
// the driver is a 64-bit program and the exe under test may be a 32-bit one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "edit_model.h"
#include "fixture.h"
#include "reference/form_model.h"

namespace e2e {
namespace {

constexpr FieldId kInputs[] = {VoltageField, CapacitanceField, FrequencyField,   SideAField,
                               SideBField,   ThicknessField,   PermittivityField};
constexpr FieldId kChecked[] = {EnergyField, ReactanceField, PlateCapacitanceField, PermittivityField};
constexpr int kMinActions = 2000;  // VARNITZ_SESSION_ACTIONS in the environment may ask for more
constexpr int kMaxReported = 20;
constexpr size_t kLongestTyped = 24;  // beyond, a key gives way to a paste: the edit control slows down

// The form as the rules say it must be, from the independent reference (testing/), and the material
// the list must show selected.
struct SessionModel {
    varnitz::reference::FormModel form;
    int material = kDefaultMaterial;

    const std::string& Text(int f) const { return form.Text(static_cast<varnitz::FieldId>(f)); }
    void Set(int f, const std::string& text) { form.Type(static_cast<varnitz::FieldId>(f), text); }
    void Select(int index) {
        material = index;
        form.Select(kMaterialNames[index]);
    }
};

int ActionsToRun() {
    const char* asked = std::getenv("VARNITZ_SESSION_ACTIONS");
    return std::max(kMinActions, asked ? std::atoi(asked) : 0);
}

// Of the inputs, those whose control takes digits only, as the control table creates them.
bool DigitsOnly(FieldId field) {
    for (const ControlRow& row : kControls) {
        if (row.field == field) return (row.style & ES_NUMBER) != 0;
    }
    return false;
}

// Pasted over a field's whole text: the extremes of the reading, and texts whose results are the
// special ones. Fields choose among them at random; the prelude below uses some on purpose.
const char* const kPastes[] = {
    // clang-format off
    "-0", "1e400", "-1e400", "0", "1e-400", "-", ".", " \t7x", "3,3", "1d3", "2e+x", "7e22",
    "4.9e-324", "2.4703282292062328e-324", "1.7976931348623157e308", "1.7976931348623158e308",
    "-3.3", "0.0001", "123456789", "0.1234565", "1.234565", "999999.5", "5e-7", "-12.5x", " ", "1e",
    // clang-format on
};

struct Prelude {
    FieldId field;
    const char* text;
    FieldId result;  // and the result that must then show
    const char* expected;
};
// Pasting a field's start text back brings back the start result of its rules.
const Prelude kPrelude[] = {
    // field           pasted                         result            expected
    // clang-format off
    {FrequencyField,   "0",                           ReactanceField,   "1.#INF"},
    {FrequencyField,   kStartTexts[FrequencyField],   ReactanceField,   kStartTexts[ReactanceField]},
    {CapacitanceField, "-0",                          ReactanceField,   "-1.#INF"},
    {CapacitanceField, kStartTexts[CapacitanceField], EnergyField,      kStartTexts[EnergyField]},
    {VoltageField,     "1e400",                       EnergyField,      "1.#INF"},
    {VoltageField,     kStartTexts[VoltageField],     EnergyField,      kStartTexts[EnergyField]},
    {SideAField,       "0",                           PlateCapacitanceField, "0"},
    {ThicknessField,   "0",                           PlateCapacitanceField, "-1.#IND"},
    {SideAField,       kStartTexts[SideAField],       PlateCapacitanceField, "1.#INF"},
    {ThicknessField,   "-0",                          PlateCapacitanceField, "-1.#INF"},
    {ThicknessField,   kStartTexts[ThicknessField],   PlateCapacitanceField, kStartTexts[PlateCapacitanceField]},
    // clang-format on
};

// Long texts, pasted: a number and then blanks, letters or signs, up to some thousands of
// characters, below the edit control's limit.
std::string LongText(Random& random) {
    static const char* const kHeads[] = {"3.", "2.5e", "-0.", "1", "7e-", "0.000"};
    static const char kFills[] = " x-e.+";
    std::string text = kHeads[random.Below(6)];
    const int digits = 1 + random.Below(300);
    for (int i = 0; i < digits; ++i) text += static_cast<char>('0' + random.Below(10));
    const int length = 1000 + random.Below(9000);
    text.append(static_cast<size_t>(length) - text.size(), kFills[random.Below(6)]);
    return text;
}

class Session : public DorvelTest {
protected:
    double started = NowMs();
    SessionModel model;
    EditModel edits[kFieldCount];
    FieldId focused = VoltageField;
    bool listFocused = false;
    Random random{20261212u};
    int actions = 0, typed = 0, backspaces = 0, deletes = 0, caretKeys = 0, pastes = 0, longPastes = 0;
    int mouseSelections = 0, keySelections = 0, mismatches = 0;
    int specials[3] = {};  // results seen as 1.#INF, -1.#INF, -1.#IND

    void Begin() {
        model.form.RecalculateAll();  // as the window does before it shows
        for (FieldId f : kInputs) edits[f] = {model.Text(f), model.Text(f).size(), DigitsOnly(f)};
    }

    void Mismatch(const std::string& what, const std::string& shown, const std::string& expected) {
        ++mismatches;
        if (mismatches <= kMaxReported) {
            ADD_FAILURE() << "action " << actions << ": " << what << " shows \"" << shown.substr(0, 80)
                          << "\", the reference says \"" << expected.substr(0, 80) << "\"";
        }
    }

    // After every action: the field acted on, the selection, every result and the permittivity.
    void Check(int field) {
        if (++actions % 250 == 0) {
            std::printf("    %d actions, %.0f s\n", actions, (NowMs() - started) / 1000);
            std::fflush(stdout);
        }
        if (field >= 0 && field != PermittivityField) {
            const std::string shown = Text(app.fields[field]);
            if (shown != model.Text(field)) {
                Mismatch(FieldName(field), shown, model.Text(field));
                model.Set(field, edits[field].text = shown);  // go on from what the program has
                edits[field].caret = std::min(edits[field].caret, shown.size());
            }
        }
        const int selection = ListSelection(app);
        if (selection != model.material) {
            Mismatch("the material list", std::to_string(selection), std::to_string(model.material));
            model.material = selection;
        }
        for (FieldId f : kChecked) {
            const std::string shown = Text(app.fields[f]);
            if (shown != model.Text(f)) {
                Mismatch(FieldName(f), shown, model.Text(f));
                if (f == PermittivityField) {  // a result stays as the reference has it
                    model.Set(f, shown);
                    edits[f] = {shown, shown.size(), false};
                }
            }
            if (shown == "1.#INF") ++specials[0];
            if (shown == "-1.#INF") ++specials[1];
            if (shown == "-1.#IND") ++specials[2];
        }
    }

    void FocusField(FieldId field) {
        ClickField(app, field);
        focused = field;
        listFocused = false;
        edits[field].text = model.Text(field);
        edits[field].caret = edits[field].text.size();
        Check(-1);
    }

    void PasteInto(FieldId field, const std::string& text) {
        if (focused != field || listFocused) FocusField(field);
        Paste(app, field, text);
        edits[field] = {text, text.size(), DigitsOnly(field)};
        model.Set(field, text);
        ++pastes;
        Check(field);
    }

    void TypeKey() {
        EditModel& edit = edits[focused];
        HWND hwnd = app.fields[focused];
        const int roll = random.Below(100);
        const KeyKind kind = roll < 55   ? Character
                             : roll < 75 ? Backspace
                             : roll < 90 ? Delete
                             : roll < 94 ? Home
                             : roll < 97 ? Left
                                         : End;
        static const char kFreeText[] = "0123456789.e-+ ";
        const char c = DigitsOnly(focused) ? static_cast<char>('0' + random.Below(10))
                                           : kFreeText[random.Below(static_cast<int>(sizeof kFreeText - 1))];
        const std::string before = edit.text;
        switch (kind) {
            case Character:
                Type(app, hwnd, std::string(1, c));
                ++typed;
                break;
            case Backspace:
                Type(app, hwnd, "\b");
                ++backspaces;
                break;
            case Delete:
                Key(app, hwnd, VK_DELETE);
                ++deletes;
                break;
            case Home:
                Key(app, hwnd, VK_HOME);
                ++caretKeys;
                break;
            case Left:
                Key(app, hwnd, VK_LEFT);
                ++caretKeys;
                break;
            case End:
                Key(app, hwnd, VK_END);
                ++caretKeys;
                break;
        }
        Apply(edit, kind, c);
        if (edit.text != before) {
            model.Set(focused, edit.text);
        }
        Check(focused);
    }

    void SelectWithMouse(int index) {
        SelectByMouse(app, index);
        listFocused = true;
        model.Select(index);
        ++mouseSelections;
        Check(-1);
    }

    // The closed list takes the focus from a click that opens it and Escape that closes it.
    void FocusList() {
        HWND list = app.fields[MaterialList];
        RECT closed{};
        GetClientRect(list, &closed);
        Click(app, list, closed.right / 2, closed.bottom / 2);
        Key(app, list, VK_ESCAPE);
        listFocused = true;
        Check(-1);
    }

    // A key that moves the selection to another entry: an arrow, Home, End, or a capital letter,
    // which selects the next entry beginning with it, wrapping round.
    void SelectWithKey(UINT key, wchar_t letter, int index) {
        if (!listFocused) FocusList();
        HWND list = app.fields[MaterialList];
        if (key) {
            Key(app, list, key);
        } else {
            PostMessageW(list, WM_CHAR, letter, 1);
            Sync(app);
        }
        model.Select(index);
        ++keySelections;
        Check(-1);
    }

    wchar_t Initial(int index) const {
        wchar_t wide[2] = {};
        MultiByteToWideChar(1251, 0, kMaterialNames[index], 1, wide, 1);
        return wide[0];
    }

    void RandomKeySelection() {
        const int current = model.material;
        switch (random.Below(5)) {
            case 0:
                if (current < kMaterialCount - 1) return SelectWithKey(VK_DOWN, 0, current + 1);
                break;
            case 1:
                if (current > 0) return SelectWithKey(VK_UP, 0, current - 1);
                break;
            case 2:
                if (current != 0) return SelectWithKey(VK_HOME, 0, 0);
                break;
            case 3:
                if (current != kMaterialCount - 1) return SelectWithKey(VK_END, 0, kMaterialCount - 1);
                break;
            default: break;
        }
        const wchar_t letter = Initial(random.Below(kMaterialCount));
        for (int step = 1; step < kMaterialCount; ++step) {
            const int next = (current + step) % kMaterialCount;
            if (Initial(next) == letter) return SelectWithKey(0, letter, next);
        }
        // The only entry with that letter is the selected one: no change to make.
    }
};

TEST_F(Session, EveryActionMatchesTheReference) {
    started = NowMs();
    const int actionsToRun = ActionsToRun();
    Begin();
    Check(-1);

    for (const Prelude& p : kPrelude) {
        PasteInto(p.field, p.text);
        EXPECT_TEXT(model.Text(p.result), p.expected)
            << "the reference after pasting \"" << p.text << "\" into " << FieldName(p.field);
    }
    // Every material with the mouse, then every one with keys.
    for (int index = 0; index < kMaterialCount; ++index) {
        if (index != model.material) SelectWithMouse(index);
    }
    SelectWithKey(VK_HOME, 0, 0);
    for (int index = 1; index < kMaterialCount; ++index) SelectWithKey(VK_DOWN, 0, index);

    while (actions < actionsToRun && mismatches <= kMaxReported) {
        const int roll = random.Below(100);
        if (roll < 8) {
            FocusField(kInputs[random.Below(7)]);
        } else if (roll < 16) {
            PasteInto(kInputs[random.Below(7)],
                      kPastes[random.Below(static_cast<int>(sizeof kPastes / sizeof *kPastes))]);
        } else if (roll < 17) {
            PasteInto(kInputs[random.Below(7)], LongText(random));
            ++longPastes;
        } else if (roll < 23) {
            RandomKeySelection();
        } else if (roll < 25) {
            const int index = random.Below(kMaterialCount);
            if (index != model.material) SelectWithMouse(index);
        } else {
            if (listFocused) FocusField(kInputs[random.Below(7)]);
            if (edits[focused].text.size() > kLongestTyped) {
                PasteInto(focused, kPastes[random.Below(static_cast<int>(sizeof kPastes / sizeof *kPastes))]);
            } else {
                TypeKey();
            }
        }
    }

    // clang-format off
    std::printf("    %d actions in %.1f s: %d characters typed, %d Backspace, %d Delete, %d caret keys, "
                "%d pastes (%d long), %d selections with the mouse, %d with keys; %d mismatches\n",
                actions, (NowMs() - started) / 1000, typed, backspaces, deletes, caretKeys, pastes, longPastes,
                mouseSelections, keySelections, mismatches);
    // clang-format on
    std::printf("    results seen as 1.#INF %d times, -1.#INF %d, -1.#IND %d\n", specials[0], specials[1], specials[2]);
    EXPECT_EQ(mismatches, 0);
    EXPECT_GE(actions, actionsToRun);
    for (int count : specials) EXPECT_GT(count, 0) << "each special result shown at least once";
    // Every field once more at the end.
    for (FieldId f : kInputs) EXPECT_TEXT(Text(app.fields[f]), model.Text(f)) << FieldName(f);

    // Closing ends the program with exit code 0 (checked for every test at the end of the run).
}

}  // namespace
}  // namespace e2e
