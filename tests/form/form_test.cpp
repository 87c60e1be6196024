// The form driven through string hosts: which results each update rewrites, in which order,
// the nested updates a real control reports, the guards, and the edge cases of the rules.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "form_fixture.h"
#include "varnitz/form.h"

namespace varnitz {
namespace {

// Hex escapes pin the expected bytes whatever encoding this source is saved or compiled in; a
// plain Cyrillic literal would change along with the build's character set and could agree with a
// wrong table.
TEST(FieldTable, TextsAreWindows1251Bytes) {
    // The bytes the controls receive; a UTF-8 build would show mojibake.
    EXPECT_STREQ(kFieldTable[VoltageField].label, "\xCD\xE0\xEF\xF0\xFF\xE6\xE5\xED\xE8\xE5:");
    EXPECT_STREQ(kFieldTable[VoltageField].unit, "\xC2");
    EXPECT_STREQ(kFieldTable[CapacitanceField].unit, "\xEC\xEA\xD4");
    EXPECT_STREQ(kFieldTable[PlateCapacitanceField].unit, "\xEF\xD4");
    EXPECT_STREQ(kFieldTable[ReactanceField].label, "Xc:");
}

// What any field table must satisfy for the form and its hosts to work.
constexpr bool RowsAreIndexedByFieldId() {
    // Runs at compile time through the static_assert below, so a row inserted or moved without its
    // enumerator stops the build instead of pairing one field's label, unit and start text with
    // another field's control.
    for (int i = 0; i < kFieldCount; ++i) {
        if (kFieldTable[i].id != i) return false;
    }
    return true;
}
static_assert(RowsAreIndexedByFieldId(), "the hosts index the table by FieldId");

// Ties together three columns that could drift apart when a row is edited: the role decides
// whether a start text must exist, which kinds of entry are allowed and whether the row has a
// label.
TEST(FieldTable, RolesAgreeWithEntriesAndStartTexts) {
    int lists = 0;
    for (const FieldInfo& info : kFieldTable) {
        SCOPED_TRACE(info.id);
        switch (info.role) {
            case FieldRole::Input:
                // Something to read at start, and a way for the user to change it.
                EXPECT_NE(info.startText, nullptr);
                // Both kinds of entry let the user type, so either is accepted; a read-only input
                // could never move from its start text.
                EXPECT_TRUE(info.entry == FieldEntry::DigitsOnly || info.entry == FieldEntry::AnyText);
                EXPECT_NE(info.label, nullptr);
                break;
            case FieldRole::Result:
                // Written by its rule at start; the user cannot type into it.
                EXPECT_EQ(info.startText, nullptr);
                EXPECT_TRUE(info.entry == FieldEntry::ReadOnly || info.entry == FieldEntry::ReadOnlyDigits);
                EXPECT_NE(info.label, nullptr);
                break;
            case FieldRole::List:
                ++lists;
                EXPECT_EQ(info.entry, FieldEntry::ListChoice);
                EXPECT_EQ(info.label, nullptr);  // the frame around it names it
                break;
        }
        // Start texts are what the digits-only fields accept.
        if (info.startText && info.entry == FieldEntry::DigitsOnly) {
            // Typing is filtered in such a field but the start text is not typed, so a start text
            // like "4.5" in a digits-only row has to be caught here.
            EXPECT_EQ(std::string(info.startText).find_first_not_of("0123456789"), std::string::npos);
        }
    }
    EXPECT_EQ(lists, 1);
}

TEST(Recalculation, StartFillsTheThreeResults) {
    // Built by hand rather than through Form, whose constructor clears the record after
    // RecalculateAll and would lose the very writes examined here.
    StringHost host;
    FormController form(host);
    host.Attach(&form);
    form.RecalculateAll();
    // The three texts agree with sides of 100, thickness 4.5 and permittivity 5 for the plate, 0.5
    // * 3.3e-6 * 2200^2 = 7.986 for the energy, and 1 / (2 * 3.14 * 50 * 3.3e-6) = 965.065 for the
    // reactance. With a fuller pi the last would be about 964.57, so the 3.14 matters to the
    // expected text.
    EXPECT_EQ(host.Text(PlateCapacitanceField), "98.3778");
    EXPECT_EQ(host.Text(EnergyField), "7.986");
    EXPECT_EQ(host.Text(ReactanceField), "965.065");
    // Plate first (the update of side a), then energy and reactance (the update of C).
    std::vector<FieldId> written;
    // Collects sets at any depth, unlike Form::Written, so a write made from within a nested
    // update would also show up as an extra entry.
    for (const HostEvent& e : host.Events()) {
        if (e.kind == HostEvent::Set) written.push_back(e.field);
    }
    EXPECT_EQ(written, (std::vector<FieldId>{PlateCapacitanceField, EnergyField, ReactanceField}));
    // No material is applied at start.
    EXPECT_EQ(host.Text(PermittivityField), "5");
}

TEST(Recalculation, EachFieldRewritesItsResultsInOrder) {
    struct Case {
        FieldId updated;
        std::vector<FieldId> written;
    };
    // The result fields have empty lists, which is what ends the chain: a result's own write is
    // reported back as an update and must start nothing further. MaterialList rewrites only the
    // plate here, since the permittivity is written by a selection, not by the bare update.
    const Case cases[] = {
        // clang-format off
        {VoltageField,          {EnergyField}},
        {CapacitanceField,      {EnergyField, ReactanceField}},
        {FrequencyField,        {ReactanceField}},
        {SideAField,            {PlateCapacitanceField}},
        {SideBField,            {PlateCapacitanceField}},
        {ThicknessField,        {PlateCapacitanceField}},
        {MaterialList,          {PlateCapacitanceField}},
        {PermittivityField,     {}},
        {EnergyField,           {}},
        {ReactanceField,        {}},
        // clang-format on
        {PlateCapacitanceField, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.updated);
        Form f;
        // Called directly, with no text changed, so the results come out the same as before and
        // still have to be written: a rule does not skip a write because the value is unchanged.
        f.form.OnFieldUpdated(c.updated);
        EXPECT_EQ(f.Written(), c.written);
    }
}

TEST(Recalculation, RulesReadTheirInputsInOrderWithTheWholeText) {
    Form f;
    f.form.OnFieldUpdated(SideBField);
    // The first four lengths are the guards, the last four precede the reading of each value. The
    // material list is a guard only and its text is not read; the permittivity is read but not
    // guarded. Side a comes first although side b was updated, because the order belongs to the
    // rule, not to the trigger.
    EXPECT_EQ(f.Asked(HostEvent::Length),
              (std::vector<FieldId>{SideAField, SideBField, ThicknessField, MaterialList, SideAField, SideBField,
                                    ThicknessField, PermittivityField}));
    EXPECT_EQ(f.Asked(HostEvent::Text),
              (std::vector<FieldId>{SideAField, SideBField, ThicknessField, PermittivityField}));
    for (const HostEvent& e : f.host.Events()) {
        if (e.kind == HostEvent::Text) {
            // One more than the length leaves room for the terminating zero. Comparing with the
            // present text is valid because this update writes only the plate, which is not among
            // the fields read.
            EXPECT_EQ(e.capacity, static_cast<int>(f[e.field].size()) + 1) << e.field;
        }
    }
}

TEST(Recalculation, EveryWriteIsReportedOnceAndRunsNoRule) {
    Form f;
    // Two writes come from this step, energy and reactance, and two from the selection after it,
    // permittivity and plate, which gives the four counted at the end.
    f.host.Type(CapacitanceField, "4.7");
    f.host.Select(DielectricTable[13].name);
    const std::vector<HostEvent>& events = f.host.Events();
    int writes = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const HostEvent& e = events[i];
        if (e.depth > 0) {
            // Inside a nested update the form asks nothing and writes nothing.
            EXPECT_EQ(e.kind, HostEvent::Update) << i;
            continue;
        }
        if (e.kind == HostEvent::Set) {
            ++writes;
            // Fatal on purpose: the next lines read the following event, which would lie past the
            // end if the last write had gone unreported.
            ASSERT_LT(i + 1, events.size());
            EXPECT_EQ(events[i + 1].kind, HostEvent::Update);
            EXPECT_EQ(events[i + 1].field, e.field);
            EXPECT_EQ(events[i + 1].depth, 1);
        }
    }
    EXPECT_EQ(writes, 4);  // energy, reactance, permittivity, plate
}

TEST(Guards, AnEmptyGuardFieldStopsTheRuleAndTheRestIsNotAsked) {
    struct Case {
        FieldId emptied;
        FieldId updated;
        std::vector<FieldId> asked;
    };
    // Each list ends at the emptied field, which shows that the rule stops there. The capacitance
    // is missing from the voltage and frequency rows because those two fields are asked before it.
    const Case cases[] = {
        // clang-format off
        {SideAField,       SideBField,       {SideAField}},
        {SideBField,       SideAField,       {SideAField, SideBField}},
        {ThicknessField,   SideAField,       {SideAField, SideBField, ThicknessField}},
        {MaterialList,     ThicknessField,   {SideAField, SideBField, ThicknessField, MaterialList}},
        {VoltageField,     VoltageField,     {VoltageField}},
        {FrequencyField,   FrequencyField,   {FrequencyField}},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.emptied);
        Form f;
        // Assigned straight into the host's strings, so no update is raised. The word is no number
        // a rule could produce, so even a rewrite with an unchanged value would be noticed.
        f[PlateCapacitanceField] = f[EnergyField] = f[ReactanceField] = "kept";
        f[c.emptied] = "";
        f.form.OnFieldUpdated(c.updated);
        EXPECT_EQ(f.Asked(HostEvent::Length), c.asked);
        EXPECT_TRUE(f.Written().empty());
        EXPECT_EQ(f[PlateCapacitanceField], "kept");
        EXPECT_EQ(f[EnergyField], "kept");
        EXPECT_EQ(f[ReactanceField], "kept");
    }
}

TEST(Guards, EmptyCapacitanceStopsBothRulesButOneBlankDoesNot) {
    Form f;
    f.host.Type(CapacitanceField, "");
    EXPECT_EQ(f[EnergyField], "7.986");
    EXPECT_EQ(f[ReactanceField], "965.065");
    EXPECT_TRUE(f.Written().empty());
    // The guard looks at length, not content: one blank passes and reads as 0, so the energy
    // becomes 0 and the reactance divides by zero. A lone minus also reads as plain 0, without the
    // sign that "-0" keeps.
    f.host.Type(CapacitanceField, " ");
    EXPECT_EQ(f[EnergyField], "0");
    EXPECT_EQ(f[ReactanceField], "1.#INF");
    f.host.Type(CapacitanceField, "-");
    EXPECT_EQ(f[EnergyField], "0");
    EXPECT_EQ(f[ReactanceField], "1.#INF");
}

TEST(Guards, EmptyVoltageLeavesTheEnergyOfTheLastVoltage) {
    Form f;
    f.host.Type(VoltageField, "1000");
    // 0.5 * 3.3e-6 * 1000^2 = 1.65.
    EXPECT_EQ(f[EnergyField], "1.65");
    f.host.Type(VoltageField, "");
    EXPECT_EQ(f[EnergyField], "1.65");
    f.host.Type(CapacitanceField, "1");  // reactance still follows C; energy stays guarded
    EXPECT_EQ(f[EnergyField], "1.65");
    // 1 / (2 * 3.14 * 50 * 1e-6) = 3184.71.
    EXPECT_EQ(f[ReactanceField], "3184.71");
}

TEST(EdgeCases, PermittivityIsUsedOnlyAtTheNextUpdateOfTheSlab) {
    Form f;
    f.host.Type(PermittivityField, "1");
    f.host.Type(PermittivityField, "10");
    EXPECT_EQ(f[PlateCapacitanceField], "98.3778");
    EXPECT_TRUE(f.Written().empty());
    // Two updates of the thickness, ending on its start value, leave the permittivity as the only
    // difference: 10 in place of 5 doubles 98.3778 to 196.756.
    f.host.Type(ThicknessField, "4.55");
    f.host.Type(ThicknessField, "4.5");
    EXPECT_EQ(f[PlateCapacitanceField], "196.756");
}

TEST(EdgeCases, ThicknessEmptyThenZero) {
    Form f;
    f.host.Type(ThicknessField, "");
    EXPECT_EQ(f[PlateCapacitanceField], "98.3778");
    // "0" has a length, so it passes the guard that stopped the empty text, and the division by
    // zero shows as infinity in the Microsoft runtime's older spelling.
    f.host.Type(ThicknessField, "0");
    EXPECT_EQ(f[PlateCapacitanceField], "1.#INF");
}

TEST(EdgeCases, EmptyPermittivityReadsAsZero) {
    Form f;
    f.host.Type(PermittivityField, "");
    EXPECT_EQ(f[PlateCapacitanceField], "98.3778");
    // The same side as at start, typed only to trigger the plate rule; the permittivity has no
    // guard, so its empty text enters the product as 0.
    f.host.Type(SideAField, "100");
    EXPECT_EQ(f[PlateCapacitanceField], "0");
}

TEST(EdgeCases, TypedValuesAndTheirTexts) {
    struct Case {
        FieldId field;
        const char* text;
        FieldId result;
        const char* expected;
    };
    // A number is read up to the first character that cannot continue it: "3,3" gives 3, hence 0.5
    // * 3e-6 * 2200^2 = 7.26. "1e400" overflows to infinity, whose reciprocal is 0, and "-0" keeps
    // its sign through both formulas. "4.5d0" is 4.5 whether the d ends the number or starts an
    // exponent. Results have six significant digits, so 1650000 needs an exponent, written with
    // three digits.
    const Case cases[] = {
        // field             typed       result                 text shown
        // clang-format off
        {CapacitanceField,  "-3.3",     EnergyField,           "-7.986"},
        {CapacitanceField,  "-3.3",     ReactanceField,        "-965.065"},
        {CapacitanceField,  "-0",       EnergyField,           "-0"},
        {CapacitanceField,  "-0",       ReactanceField,        "-1.#INF"},
        {CapacitanceField,  "0",        ReactanceField,        "1.#INF"},
        {CapacitanceField,  "3,3",      EnergyField,           "7.26"},
        {CapacitanceField,  "3.3e0x",   EnergyField,           "7.986"},
        {CapacitanceField,  "1e400",    EnergyField,           "1.#INF"},
        {CapacitanceField,  "1e400",    ReactanceField,        "0"},
        {VoltageField,      "1000000",  EnergyField,           "1.65e+006"},
        {VoltageField,      "0",        EnergyField,           "0"},
        {FrequencyField,    "0",        ReactanceField,        "1.#INF"},
        {ThicknessField,    "-4.5",     PlateCapacitanceField, "-98.3778"},
        {ThicknessField,    "4.5d0",    PlateCapacitanceField, "98.3778"},
        {SideAField,        "0",        PlateCapacitanceField, "0"},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " into " + std::to_string(c.field));
        Form f;
        f.host.Type(c.field, c.text);
        EXPECT_EQ(f[c.result], c.expected);
    }
}

TEST(EdgeCases, ZeroOverZeroShowsTheDefaultNan) {
    Form f;
    // With only the thickness at zero the plate is infinite; the side typed next turns it into 0 /
    // 0, which is the NaN wanted here.
    f.host.Type(ThicknessField, "0");
    f.host.Type(SideAField, "0");
    EXPECT_EQ(f[PlateCapacitanceField], "-1.#IND");
}

TEST(EdgeCases, EnergyAndReactanceAtUnitInputs) {
    Form f;
    f.host.Type(VoltageField, "1");
    f.host.Type(FrequencyField, "1");
    f.host.Type(CapacitanceField, "1");
    // 0.5 * 1e-6 * 1^2 is 5e-7; the expected text keeps the decimal point although no digit
    // follows it.
    EXPECT_EQ(f[EnergyField], "5.e-007");
    // 1 / (2 * 3.14 * 1e-6) = 159235.67, rounded to six digits.
    EXPECT_EQ(f[ReactanceField], "159236");
}

// The field reading takes the whole text, however long; a 14-character buffer would have
// overrun before, and cutting the text would change its value.
TEST(LongTexts, EveryInputReadsAsTheNumberItBeginsWith) {
    struct Case {
        FieldId field;
        std::string text;
        FieldId result;
        const char* expected;
    };
    const std::string zeros(99990, '0');
    const std::string blanks(99990, ' ');
    const std::string tail(99990, 'x');
    // Several rows come out wrong if the text is cut: the blanks before "3.3" would read as 0, and
    // "e-2" after the zeros would be lost. In "0." + zeros + "33e99991" the exponent undoes the
    // 99990 zeros, 0.33e-99990 * 1e99991 = 3.3, so neither part may be judged alone. "22" with 20
    // zeros is 2.2e21, whose square gives 7.986e+036.
    const Case cases[] = {
        // clang-format off
        {VoltageField,      "000000000002200",          EnergyField,           "7.986"},
        {VoltageField,      "2200" + tail,              EnergyField,           "7.986"},
        {VoltageField,      "1" + zeros,                EnergyField,           "1.#INF"},
        {VoltageField,      "22" + std::string(20, '0'), EnergyField,          "7.986e+036"},
        {CapacitanceField,  "3.3" + zeros,              EnergyField,           "7.986"},
        {CapacitanceField,  "3.3" + zeros + "e-2",      EnergyField,           "7.986e-002"},
        {CapacitanceField,  "0." + zeros + "33e99991",  EnergyField,           "7.986"},
        {CapacitanceField,  blanks + "3.3",             ReactanceField,        "965.065"},
        {FrequencyField,    "00000000000000000050",     ReactanceField,        "965.065"},
        {FrequencyField,    "50" + tail,                ReactanceField,        "965.065"},
        {SideAField,        "1" + std::string(19, '0'), PlateCapacitanceField, "9.83778e+018"},
        {SideAField,        "100" + tail,               PlateCapacitanceField, "98.3778"},
        {SideBField,        "0000000000000000000000100", PlateCapacitanceField, "98.3778"},
        {SideBField,        "100" + zeros,              PlateCapacitanceField, "1.#INF"},
        {ThicknessField,    "4.5" + zeros,              PlateCapacitanceField, "98.3778"},
        {ThicknessField,    "4.50000000000000000001",   PlateCapacitanceField, "98.3778"},
        {ThicknessField,    "0." + zeros,               PlateCapacitanceField, "1.#INF"},
        {PermittivityField, "10" + tail,                PlateCapacitanceField, "196.756"},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.field) + " length " + std::to_string(c.text.size()));
        Form f;
        f.host.Type(c.field, c.text);
        // Typing a permittivity runs no rule, so side a is typed again at its start value to bring
        // the new text into the plate.
        if (c.field == PermittivityField) f.host.Type(SideAField, "100");
        EXPECT_EQ(f[c.result], c.expected);
    }
}

TEST(LongTexts, LengthsFrom15To100000InEveryInput) {
    const FieldId inputs[] = {VoltageField, CapacitanceField, FrequencyField,   SideAField,
                              SideBField,   ThicknessField,   PermittivityField};
    for (FieldId field : inputs) {
        for (std::size_t length : {15u, 16u, 17u, 64u, 255u, 256u, 4096u, 100000u}) {
            SCOPED_TRACE(std::to_string(field) + " length " + std::to_string(length));
            // A copy, since typing replaces the host's text. It must be shorter than the smallest
            // length, 15, or the subtraction in the next statement would wrap round to a huge
            // count.
            Form f;
            // Its start text followed by blanks: the value must stay that of the start text.
            const std::string start = f[field];
            f.host.Type(field, start + std::string(length - start.size(), ' '));
            // This and the next step rerun all three rules, which the permittivity needs in
            // particular, as its own update writes nothing.
            f.host.Type(SideAField, "100");
            f.host.Type(CapacitanceField, "3.3");
            EXPECT_EQ(f[PlateCapacitanceField], "98.3778");
            EXPECT_EQ(f[EnergyField], "7.986");
            EXPECT_EQ(f[ReactanceField], "965.065");
        }
    }
}

// A host that does not report its own writes gives the same texts as one that does.
TEST(Hosts, SilentHostGivesTheSameTexts) {
    Form loud(true);
    Form silent(false);
    struct Step {
        FieldId field;  // MaterialList: a selection of `text`
        const char* text;
    };
    // State carries over from step to step, so the order is part of the test: emptied fields meet
    // later updates, and a zero thickness is replaced. "Вода дисц" lacks the final dot of the
    // row's name, so that selection leaves the typed 7 in place.
    const Step steps[] = {
        // clang-format off
        {CapacitanceField, "4.7"},  {VoltageField, ""},         {VoltageField, "12"},
        {MaterialList, "Слюда"},    {ThicknessField, "0"},      {ThicknessField, "0.2"},
        {PermittivityField, "7"},   {SideBField, "35"},         {MaterialList, "Вода дисц"},
        {FrequencyField, "0"},      {CapacitanceField, "-0"},   {MaterialList, "Аммиак"},
        {SideAField, ""},           {MaterialList, "Кварц"},    {SideAField, "0"},
        // clang-format on
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.text);
        // Both forms take the same step before anything is compared, so a difference is reported
        // at the step that caused it.
        for (Form* f : {&loud, &silent}) {
            if (step.field == MaterialList) {
                f->host.Select(step.text);
            } else {
                f->host.Type(step.field, step.text);
            }
        }
        // Covers inputs, results and the list alike. Only texts are compared, not the records,
        // which differ by the nested updates that the silent host leaves out.
        for (int i = 0; i < kFieldCount; ++i) {
            EXPECT_EQ(loud[static_cast<FieldId>(i)], silent[static_cast<FieldId>(i)]) << i;
        }
    }
}

}  // namespace
}  // namespace varnitz
