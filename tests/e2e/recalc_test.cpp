// Which results each change rewrites, with which text, and which notifications the window acts on.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "fixture.h"

namespace e2e {
namespace {

// One character typed at the end of one field, all other fields at their start texts.
struct Rewrite {
    // In each row one character is appended to a start text: "2200" becomes "22001", "3.3" becomes
    // "3.33", and "4.5" becomes "4.55".
    const char* name;
    FieldId field;
    const char* typed;
    // For the read-only rows this is kKept, because the field typed into is itself a result and
    // holds a marker by then.
    const char* fieldAfter;
    // Energy is half the capacitance, in millionths, times the voltage squared: 3.3e-6 × 22001² /
    // 2 = 798.673. The start voltage 2200 gives 7.986.
    const char* energy;
    // Reactance is 1 / (2 × 3.14 × frequency × capacitance), and the digits depend on that short
    // value of π: 1 / (2 × 3.14 × 50 × 3.33e-6) = 956.37, where the full π would give about
    // 955.89.
    const char* reactance;
    // Plate capacitance is 0.008854 × permittivity × side A × side B / thickness: with 5, 100, 100
    // and 4.55 this is 97.2967. Permittivity enters the formula, yet typing it alone rewrites
    // nothing.
    const char* plate;
};
constexpr Rewrite kRewrites[] = {
    // name                  field                  typed  field after  energy    reactance  plate
    // clang-format off
    {"Voltage",              VoltageField,          "1",   "22001",     "798.673", kKept,    kKept},
    {"Capacitance",          CapacitanceField,      "3",   "3.33",      "8.0586",  "956.37", kKept},
    {"Frequency",            FrequencyField,        "0",   "500",       kKept,     "96.5065", kKept},
    {"SideA",                SideAField,            "0",   "1000",      kKept,     kKept,    "983.778"},
    {"SideB",                SideBField,            "0",   "1000",      kKept,     kKept,    "983.778"},
    {"Thickness",            ThicknessField,        "5",   "4.55",      kKept,     kKept,    "97.2967"},
    {"Permittivity",         PermittivityField,     "0",   "50",        kKept,     kKept,    kKept},
    // Read-only: the typed character is refused and nothing changes.
    {"Energy",               EnergyField,           "1",   kKept,       kKept,     kKept,    kKept},
    {"Reactance",            ReactanceField,        "1",   kKept,       kKept,     kKept,    kKept},
    {"PlateCapacitance",     PlateCapacitanceField, "1",   kKept,       kKept,     kKept,    kKept},
    // clang-format on
};

class TypedCharacter : public DorvelTest, public ::testing::WithParamInterface<Rewrite> {};

// The markers go in before the click and the typing. A result that is rewritten then differs from
// one left alone even if the new text equals the old, and a rewrite caused by the click alone
// would show as well.
TEST_P(TypedCharacter, RewritesExactlyTheResultsOfItsRules) {
    const Rewrite& c = GetParam();
    MarkResults(app);
    ClickField(app, c.field);
    EXPECT_EQ(FocusOf(app), app.fields[c.field]) << "a click gives the field the focus";
    TypeInto(app, c.field, c.typed);
    EXPECT_TEXT(Text(app, c.field), c.fieldAfter);
    ExpectResults(app, c.energy, c.reactance, c.plate);
}

INSTANTIATE_TEST_SUITE_P(Fields, TypedCharacter, ::testing::ValuesIn(kRewrites), CaseName<Rewrite>);

// A change made by typing: the whole text replaced (select all, then the keys), or keys typed at
// the end of the text. "" replaced empties the field with Backspace; "\b" appended is a Backspace.
enum EditKind { Replace, Append };
struct Step {
    FieldId field;
    EditKind kind;
    const char* text;
};
// A scenario with fewer steps leaves the rest zeroed, with a null text. stepCount keeps the test
// from reaching them, so it has to match the steps written in the row.
constexpr int kMaxSteps = 3;

// Results after the last step; the markers go in just before it, so kKept means the last step
// left that result alone.
struct Scenario {
    const char* name;
    Step steps[kMaxSteps];
    // Also decides when the markers go in: a number too small would drop the last steps and check
    // the results of an earlier one.
    int stepCount;
    const char* energy;
    const char* reactance;
    const char* plate;
};
// An empty input stops the results that need it, except permittivity, which then counts as 0. A
// single blank counts as 0 too. Reading ends at the first character that cannot belong to a
// number: "3,3" is 3, so the energy is 3e-6 × 2200² / 2 = 7.26. "1.#INF", "-1.#IND", the three
// exponent digits and the point in "5.e-007" are the number forms of older Microsoft C runtimes,
// and the comparison expects them exactly.
constexpr Scenario kScenarios[] = {
    // name                               steps                                                                     n  energy        reactance     plate
    // clang-format off
    {"TypedPermittivityRecomputesNothing", {{PermittivityField, Replace, "10"}},                                     1, kKept,        kKept,        kKept},
    {"NextThicknessChangeUsesIt",          {{PermittivityField, Replace, "10"}, {ThicknessField, Append, "5"}, {ThicknessField, Append, "\b"}},
                                                                                                                     3, kKept,        kKept,        "196.756"},
    {"EmptyThicknessKeepsPlate",           {{ThicknessField, Replace, ""}},                                         1, kKept,        kKept,        kKept},
    {"ZeroThicknessIsInfinite",            {{ThicknessField, Replace, ""}, {ThicknessField, Append, "0"}},          2, kKept,        kKept,        "1.#INF"},
    {"EmptyPermittivityReadsAsZero",       {{PermittivityField, Replace, ""}, {SideAField, Append, "0"}},           2, kKept,        kKept,        "0"},
    {"EmptySideAKeepsPlate",               {{SideAField, Replace, ""}},                                             1, kKept,        kKept,        kKept},
    {"EmptySideBKeepsPlate",               {{SideBField, Replace, ""}},                                             1, kKept,        kKept,        kKept},
    {"EmptySideAStopsThickness",           {{SideAField, Replace, ""}, {ThicknessField, Append, "5"}},              2, kKept,        kKept,        kKept},
    {"EmptyCapacitanceKeepsBoth",          {{CapacitanceField, Replace, ""}},                                       1, kKept,        kKept,        kKept},
    {"BlankCapacitanceReadsAsZero",        {{CapacitanceField, Replace, ""}, {CapacitanceField, Append, " "}},      2, "0",          "1.#INF",     kKept},
    {"NegativeCapacitance",                {{CapacitanceField, Replace, "-3.3"}},                                   1, "-7.986",     "-965.065",   kKept},
    {"NegativeZeroCapacitance",            {{CapacitanceField, Replace, "-0"}},                                     1, "-0",         "-1.#INF",    kKept},
    {"CommaEndsTheNumber",                 {{CapacitanceField, Replace, "3,3"}},                                    1, "7.26",       "1061.57",    kKept},
    {"ExponentInCapacitance",              {{CapacitanceField, Replace, "1e-3"}},                                   1, "2.42e-003",  "3.18471e+006", kKept},
    {"EmptyVoltageKeepsEnergy",            {{VoltageField, Replace, ""}},                                           1, kKept,        kKept,        kKept},
    {"EmptyVoltageStopsOnlyEnergy",        {{VoltageField, Replace, ""}, {CapacitanceField, Append, "3"}},          2, kKept,        "956.37",     kKept},
    {"EmptyFrequencyKeepsReactance",       {{FrequencyField, Replace, ""}},                                         1, kKept,        kKept,        kKept},
    {"EmptyFrequencyStopsOnlyReactance",   {{FrequencyField, Replace, ""}, {CapacitanceField, Append, "3"}},        2, "8.0586",     kKept,        kKept},
    {"ZeroFrequencyIsInfinite",            {{FrequencyField, Replace, "0"}},                                        1, kKept,        "1.#INF",     kKept},
    {"MegavoltEnergy",                     {{VoltageField, Replace, "1000000"}},                                    1, "1.65e+006",  kKept,        kKept},
    {"UnitInputs",                         {{VoltageField, Replace, "1"}, {FrequencyField, Replace, "1"}, {CapacitanceField, Replace, "1"}},
                                                                                                                     3, "5.e-007",    "159236",     kKept},
    {"ZeroSideAndThicknessIsNaN",          {{SideAField, Replace, "0"}, {ThicknessField, Replace, "0"}},            2, kKept,        kKept,        "-1.#IND"},
    {"NegativePermittivity",               {{PermittivityField, Replace, "-5"}, {SideAField, Replace, "100"}},      2, kKept,        kKept,        "-98.3778"},
    {"NegativeThickness",                  {{ThicknessField, Replace, "-4.5"}},                                     1, kKept,        kKept,        "-98.3778"},
    // clang-format on
};

class Recalculation : public DorvelTest, public ::testing::WithParamInterface<Scenario> {};

TEST_P(Recalculation, ResultsAfterTypedChanges) {
    const Scenario& c = GetParam();
    for (int i = 0; i < c.stepCount; ++i) {
        const Step& step = c.steps[i];
        // Placed earlier, the markers would be overwritten by the preparing steps. In
        // NextThicknessChangeUsesIt the "5" already rewrites the plate capacitance, and only the
        // Backspace that restores 4.5 is judged: 0.008854 × 10 × 100 × 100 / 4.5 = 196.756.
        if (i == c.stepCount - 1) MarkResults(app);
        if (step.kind == Replace) {
            ReplaceText(app, step.field, step.text);
        } else {
            // The click gives the field the focus first, as a user would before typing at its end.
            ClickField(app, step.field);
            TypeInto(app, step.field, step.text);
        }
    }
    ExpectResults(app, c.energy, c.reactance, c.plate);
}

INSTANTIATE_TEST_SUITE_P(EdgeCases, Recalculation, ::testing::ValuesIn(kScenarios), CaseName<Scenario>);

// WM_COMMAND sent by hand to the main window: only EN_UPDATE from a field's control and
// CBN_SELCHANGE from the list do anything, and the control identifier plays no part.
// Before each, the results hold markers and the permittivity field "7" (ε = 7: "137.729").
// The command comes from a field's control (a FieldId) or from one of these.
constexpr int kFromLabel = kFieldCount;        // the voltage's label
// These values start at kFieldCount, past every FieldId, so one int can name either a field or
// another source without a clash.
constexpr int kFromFrame = kFieldCount + 1;    // the lower frame
constexpr int kFromNothing = kFieldCount + 2;  // lParam 0
struct Forged {
    const char* name;
    int source;
    WORD code;
    // Rows with "OtherId" repeat a case with a different identifier and expect the same results:
    // the window has to recognise the sender by its handle in lParam.
    WORD id;
    bool clearSelection;  // CB_SETCURSEL -1 first: no entry selected
    const char* energy;
    const char* reactance;
    const char* plate;
    const char* permittivity;
};
// The value of EN_UPDATE, which an edit control sends when its text has changed but is not yet
// drawn. EN_CHANGE follows after the drawing and has to be ignored, or each change would be
// computed twice.
constexpr WORD kEnUpdate = 0x0400;
// No forged command changes the voltage, capacitance or frequency, so a recomputation can only
// give the start texts again. The markers are what makes such a rewrite visible.
const char* const kStartEnergy = kStartTexts[EnergyField];
const char* const kStartReactance = kStartTexts[ReactanceField];
// A forged CBN_SELCHANGE does not move the selection, so the window reads the entry selected at
// the start and replaces the "7" by that material's permittivity.
const MaterialResult& kDefault = kMaterialResults[kDefaultMaterial];
// "137.729" is 0.008854 × 7 × 100 × 100 / 4.5. It proves that the plate capacitance was computed
// from the typed 7 and not from the selected material. An EN_UPDATE from the list also recomputes
// it, but leaves the permittivity as typed.
const Forged kForged[] = {
    // name                       source             code           id clear  energy        reactance        plate           permittivity
    // clang-format off
    {"ChangeFromVoltage",         VoltageField,      EN_CHANGE,     0, false, kKept,        kKept,           kKept,          "7"},
    {"UpdateFromVoltage",         VoltageField,      kEnUpdate,     0, false, kStartEnergy, kKept,           kKept,          "7"},
    {"UpdateFromVoltageOtherId",  VoltageField,      kEnUpdate,     5, false, kStartEnergy, kKept,           kKept,          "7"},
    {"UpdateFromCapacitance",     CapacitanceField,  kEnUpdate,     0, false, kStartEnergy, kStartReactance, kKept,          "7"},
    {"UpdateFromSideAOtherId",    SideAField,        kEnUpdate,     1, false, kKept,        kKept,           "137.729",      "7"},
    {"UpdateFromPermittivity",    PermittivityField, kEnUpdate,     0, false, kKept,        kKept,           kKept,          "7"},
    {"UpdateFromResult",          EnergyField,       kEnUpdate,     0, false, kKept,        kKept,           kKept,          "7"},
    {"UpdateFromList",            MaterialList,      kEnUpdate,     1, false, kKept,        kKept,           "137.729",      "7"},
    {"UpdateFromLabel",           kFromLabel,        kEnUpdate,     0, false, kKept,        kKept,           kKept,          "7"},
    {"UpdateFromFrame",           kFromFrame,        kEnUpdate,     0, false, kKept,        kKept,           kKept,          "7"},
    {"UpdateWithoutControl",      kFromNothing,      kEnUpdate,     0, false, kKept,        kKept,           kKept,          "7"},
    {"SetFocusFromVoltage",       VoltageField,      EN_SETFOCUS,   0, false, kKept,        kKept,           kKept,          "7"},
    {"KillFocusFromCapacitance",  CapacitanceField,  EN_KILLFOCUS,  0, false, kKept,        kKept,           kKept,          "7"},
    {"MaxTextFromThickness",      ThicknessField,    EN_MAXTEXT,    0, false, kKept,        kKept,           kKept,          "7"},
    {"HorizontalScrollFromSideA", SideAField,        EN_HSCROLL,    0, false, kKept,        kKept,           kKept,          "7"},
    {"SelChangeFromVoltage",      VoltageField,      CBN_SELCHANGE, 0, false, kKept,        kKept,           kKept,          "7"},
    {"SelChangeFromList",         MaterialList,      CBN_SELCHANGE, 1, false, kKept,        kKept,           kDefault.plate, kDefault.permittivity},
    {"SelChangeFromListOtherId",  MaterialList,      CBN_SELCHANGE, 0, false, kKept,        kKept,           kDefault.plate, kDefault.permittivity},
    {"SelChangeWithoutSelection", MaterialList,      CBN_SELCHANGE, 1, true,  kKept,        kKept,           kKept,          "7"},
    {"DropDownFromList",          MaterialList,      CBN_DROPDOWN,  1, false, kKept,        kKept,           kKept,          "7"},
    {"SelEndOkFromList",          MaterialList,      CBN_SELENDOK,  1, false, kKept,        kKept,           kKept,          "7"},
    {"CloseUpFromList",           MaterialList,      CBN_CLOSEUP,   1, false, kKept,        kKept,           kKept,          "7"},
    // clang-format on
};

// The special sources are sorted out first, because their values lie past the FieldIds and must
// not be used as an index into app.fields.
HWND SourceOf(const Dorvel& app, int source) {
    switch (source) {
        case kFromLabel: return app.controls[kVoltageLabel];
        case kFromFrame: return app.controls[kLowerFrame];
        case kFromNothing: return nullptr;
    }
    return app.fields[source];
}

class Notification : public DorvelTest, public ::testing::WithParamInterface<Forged> {};

TEST_P(Notification, SentByHand) {
    const Forged& c = GetParam();
    // Typing a permittivity recomputes nothing, so the plate capacitance still belongs to the old
    // value until the forged command arrives.
    ReplaceText(app, PermittivityField, "7");
    if (c.clearSelection) {
        // CB_SETCURSEL sends no CBN_SELCHANGE to the parent, so clearing the selection does not
        // itself set off the handling under test.
        Send(app.fields[MaterialList], CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        ASSERT_TEXT(Text(app.fields[MaterialList]), "");
    }
    // Comes after all the preparation, so that only the forged command can replace a marker.
    MarkResults(app);
    const HWND source = SourceOf(app, c.source);
    // What it returns tells nothing: the default handling returns 0 as well.
    Send(app.main, WM_COMMAND, MAKEWPARAM(c.id, c.code), reinterpret_cast<LPARAM>(source));
    ExpectResults(app, c.energy, c.reactance, c.plate);
    EXPECT_TEXT(Text(app, PermittivityField), c.permittivity);
}

INSTANTIATE_TEST_SUITE_P(Commands, Notification, ::testing::ValuesIn(kForged), CaseName<Forged>);

// Inside the program: the order of the writes and the notifications they cause.
class WriteOrder : public ProbedDorvelTest {
protected:
    // Gives the writes in the order in which they were handled, with their fields. Typed
    // characters do not appear, since only WM_SETTEXT is recorded as ProbeSetText.
    std::vector<std::pair<HWND, std::string>> WrittenSince(int from) const {
        std::vector<std::pair<HWND, std::string>> written;
        for (const ProbeEvent& e : ProbeEvents(app, from)) {
            if (e.kind == ProbeSetText) written.emplace_back(reinterpret_cast<HWND>(e.hwnd), e.text);
        }
        return written;
    }
    // Counts by code and by the control's handle in lParam, leaving out the identifier in the low
    // word of wParam, just as the window does.
    int UpdatesSince(int from, FieldId field) const {
        int count = 0;
        for (const ProbeEvent& e : ProbeEvents(app, from)) {
            if (e.kind == ProbeCommand && HIWORD(e.wParam) == kEnUpdate &&
                e.lParam == reinterpret_cast<UINT64>(app.fields[field])) {
                ++count;
            }
        }
        return count;
    }
};

TEST_F(WriteOrder, CapacitanceRewritesEnergyThenReactance) {
    ClickField(app, CapacitanceField);
    // Taken after the click, so that the notifications of the focus change are not among the
    // events examined.
    const int from = ProbeCount(app);
    TypeInto(app, CapacitanceField, "3");
    const std::vector<std::pair<HWND, std::string>> expected = {
        {app.fields[EnergyField], "8.0586"},
        {app.fields[ReactanceField], "956.37"},
    };
    // Comparing the whole list checks the order, the texts and the absence of further writes in
    // one go: a result written twice would fail here.
    EXPECT_EQ(WrittenSince(from), expected);
    // One update for the typed character; one nested update for each result written.
    EXPECT_EQ(UpdatesSince(from, CapacitanceField), 1);
    EXPECT_EQ(UpdatesSince(from, EnergyField), 1);
    EXPECT_EQ(UpdatesSince(from, ReactanceField), 1);
    // With no update from the plate capacitance, the nested updates of the two results are shown
    // not to set off further computation.
    EXPECT_EQ(UpdatesSince(from, PlateCapacitanceField), 0);
}

TEST_F(WriteOrder, TypedPermittivityWritesNothing) {
    ClickField(app, PermittivityField);
    const int from = ProbeCount(app);
    TypeInto(app, PermittivityField, "0");
    EXPECT_TRUE(WrittenSince(from).empty());
    // The update did reach the window, so the missing writes mean that it was ignored and not that
    // the typing failed.
    EXPECT_EQ(UpdatesSince(from, PermittivityField), 1);
}

// "Гетинакс" has the permittivity that the field already shows: it is written again all the
// same, and the plate capacitance recomputed.
TEST_F(WriteOrder, MaterialWritesPermittivityThenPlate) {
    constexpr int kGetinax = 1;
    const int from = ProbeCount(app);
    // The cast matters for a character above 127: as a signed char, 0xC3 is -61 and would widen to
    // a WPARAM with all its high bits set, which is a different character. The 1 is the repeat
    // count.
    Post(app.fields[MaterialList], WM_CHAR, static_cast<unsigned char>('Г'), 1);
    Sync(app);
    // Both conditions are asserted because the rest means nothing without them: the key must have
    // selected this entry, and its permittivity must equal the start text, or the rewriting of an
    // unchanged value would not be tested.
    ASSERT_EQ(ListSelection(app), kGetinax);
    ASSERT_TEXT(kMaterialResults[kGetinax].permittivity, kStartTexts[PermittivityField]);
    const std::vector<std::pair<HWND, std::string>> expected = {
        {app.fields[PermittivityField], kMaterialResults[kGetinax].permittivity},
        {app.fields[PlateCapacitanceField], kMaterialResults[kGetinax].plate},
    };
    // The plate capacitance appears once: the update caused by writing the permittivity does not
    // compute it, the selection's own handling does.
    EXPECT_EQ(WrittenSince(from), expected);
    EXPECT_EQ(UpdatesSince(from, PermittivityField), 1);
    EXPECT_EQ(UpdatesSince(from, PlateCapacitanceField), 1);
}

}  // namespace
}  // namespace e2e
