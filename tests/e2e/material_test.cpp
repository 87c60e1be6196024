// Selecting a material as a user does: with the mouse in the opened list, with the arrow keys and
// letters in the closed list, with F4, arrows and Enter in the opened one. Each real change of the
// selection must reach the program as CBN_SELCHANGE and write the permittivity and the plate
// capacitance; a marker in both before each step shows that they were written again.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "fixture.h"

namespace e2e {
namespace {

void MarkMaterialOutputs(const Dorvel& app) {
    SetText(app.fields[PermittivityField], kKept);
    SetText(app.fields[PlateCapacitanceField], kKept);
}

void ExpectMaterial(const Dorvel& app, int index) {
    EXPECT_EQ(ListSelection(app), index);
    EXPECT_TEXT(Text(app.fields[MaterialList]), kMaterialNames[index]) << "the closed list shows the selected name";
    EXPECT_TEXT(Text(app, PermittivityField), kMaterialResults[index].permittivity);
    EXPECT_TEXT(Text(app, PlateCapacitanceField), kMaterialResults[index].plate);
}

using Materials = DorvelTest;

TEST_F(Materials, EveryEntrySelectedWithTheMouseWritesItsPermittivity) {
    // From the start selection (10) on, each click picks a different entry than the one before.
    for (int index = 0; index < kMaterialCount; ++index) {
        SCOPED_TRACE(std::string("entry ") + std::to_string(index) + " " + kMaterialNames[index]);
        MarkMaterialOutputs(app);
        SelectByMouse(app, index);
        ExpectMaterial(app, index);
    }
}

// The closed list with the focus: arrows move the selection, a typed letter selects the next entry
// that begins with it, wrapping round at the end. (Wine's list ignores a lower-case Cyrillic
// letter, which Windows matches without regard to case; the steps use capitals.)
struct KeyStep {
    const char* name;
    UINT key;        // a virtual key, or 0
    wchar_t letter;  // a typed character, or 0
    int selection;
};
constexpr KeyStep kKeySteps[] = {
    // name                       key       letter  selection
    // clang-format off
    {"Down",                      VK_DOWN,  0,      11},
    {"Up",                        VK_UP,    0,      10},
    {"UpAgain",                   VK_UP,    0,      9},
    {"Home",                      VK_HOME,  0,      0},
    {"End",                       VK_END,   0,      23},
    {"LetterWrapsToMetatitanate", 0,        L'М',   5},
    {"LetterNextTransformerOil",  0,        L'М',   14},
    {"LetterNextCastorOil",       0,        L'М',   15},
    {"LetterNextMarble",          0,        L'М',   19},
    {"LetterWater",               0,        L'В',   13},
    {"LetterAlcohol",             0,        L'С',   16},
    {"LetterGlassTextolite",      0,        L'С',   21},
    {"LetterWrapsToDryPaper",     0,        L'С',   0},
    {"LetterGetinax",             0,        L'Г',   1},
    // clang-format on
};

// Inside the program: each key that changes the selection makes exactly one recalculation, one
// write of the permittivity and one of the plate capacitance, after one CBN_SELCHANGE.
using ProbedMaterials = ProbedDorvelTest;

TEST_F(ProbedMaterials, KeyboardInTheClosedList) {
    HWND list = app.fields[MaterialList];
    // A click opens the list and gives it the focus; Escape closes it again without a change.
    ASSERT_NE(OpenListByClick(app), nullptr);
    Key(app, list, VK_ESCAPE);
    ASSERT_EQ(DroppedList(app), nullptr);
    ASSERT_EQ(FocusOf(app), list);
    ASSERT_EQ(ListSelection(app), kDefaultMaterial);

    for (const KeyStep& step : kKeySteps) {
        SCOPED_TRACE(step.name);
        MarkMaterialOutputs(app);
        const int from = ProbeCount(app);
        if (step.key) {
            Key(app, list, step.key);
        } else {
            PostMessageW(list, WM_CHAR, step.letter, 1);
            Sync(app);
        }
        EXPECT_EQ(DroppedList(app), nullptr) << "the list opened";
        ExpectMaterial(app, step.selection);
        int selectionChanges = 0;
        std::vector<std::pair<HWND, std::string>> written;
        for (const ProbeEvent& e : ProbeEvents(app, from)) {
            if (e.kind == ProbeCommand && HIWORD(e.wParam) == CBN_SELCHANGE) ++selectionChanges;
            // The markers' own writes may be recorded just after their send returned.
            if (e.kind == ProbeSetText && std::string(e.text) != kKept)
                written.emplace_back(reinterpret_cast<HWND>(e.hwnd), e.text);
        }
        EXPECT_EQ(selectionChanges, 1);
        const std::vector<std::pair<HWND, std::string>> once = {
            {app.fields[PermittivityField], kMaterialResults[step.selection].permittivity},
            {app.fields[PlateCapacitanceField], kMaterialResults[step.selection].plate},
        };
        EXPECT_EQ(written, once) << "writes of this step";
    }
}

TEST_F(Materials, F4ArrowsAndEnterInTheOpenedList) {
    HWND list = app.fields[MaterialList];
    Key(app, list, VK_F4);
    ASSERT_NE(DroppedList(app), nullptr) << "F4 did not open the list";
    for (int i = 0; i < 3; ++i) Key(app, list, VK_DOWN);
    Key(app, list, VK_RETURN);
    EXPECT_EQ(DroppedList(app), nullptr) << "Enter did not close the list";
    ExpectMaterial(app, 13);
}

// The plate with three materials of the table: water, barium metatitanate, then glass again over
// a permittivity typed by hand in between.
TEST_F(Materials, GlassRestoresItsValueAfterOthersAndTypedText) {
    SelectByMouse(app, 13);
    ExpectMaterial(app, 13);
    SelectByMouse(app, 5);
    ExpectMaterial(app, 5);
    ReplaceText(app, PermittivityField, "10");
    ASSERT_TEXT(Text(app, PlateCapacitanceField), "39351.1") << "typing the permittivity recomputes nothing";
    SelectByMouse(app, 10);
    ExpectMaterial(app, 10);
}

TEST_F(Materials, WithoutThicknessTheSelectionStillWritesThePermittivity) {
    ReplaceText(app, ThicknessField, "");
    SetText(app.fields[PlateCapacitanceField], kKept);
    SelectByMouse(app, 13);
    EXPECT_TEXT(Text(app, PermittivityField), "81");
    EXPECT_TEXT(Text(app, PlateCapacitanceField), kKept);
}

// Entries that are no name of the table, added to the list from outside for this test: one that
// differs in case, one with a trailing blank, one without the final dot, and an empty one. Selecting
// them writes no permittivity; the plate capacitance is recomputed from the text the field holds
// (ε = 7), except for the empty entry, whose empty name stops the rule.
struct ForeignEntry {
    const char* name;
    const char* text;
    const char* plate;
};
constexpr ForeignEntry kForeignEntries[] = {
    // name               entry text     plate
    // clang-format off
    {"LowerCase",         "стекло",      "137.729"},
    {"TrailingBlank",     "Стекло ",     "137.729"},
    {"MissingFinalDot",   "Вода дисц",   "137.729"},
    {"Empty",             "",            kKept},
    // clang-format on
};

TEST_F(Materials, EntriesThatAreNoNameWriteNothing) {
    HWND list = app.fields[MaterialList];
    for (const ForeignEntry& entry : kForeignEntries) {
        wchar_t wide[64] = L"";
        MultiByteToWideChar(1251, 0, entry.text, -1, wide, 64);
        SendW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide));
    }
    ASSERT_EQ(Send(list, CB_GETCOUNT, 0, 0), kMaterialCount + 4);
    for (int i = 0; i < 4; ++i) {
        const ForeignEntry& entry = kForeignEntries[i];
        SCOPED_TRACE(entry.name);
        ReplaceText(app, PermittivityField, "7");
        SetText(app.fields[PlateCapacitanceField], kKept);
        SelectByMouse(app, kMaterialCount + i);
        ASSERT_EQ(ListSelection(app), kMaterialCount + i);
        EXPECT_TEXT(Text(app, PermittivityField), "7");
        EXPECT_TEXT(Text(app, PlateCapacitanceField), entry.plate);
    }
}

}  // namespace
}  // namespace e2e
