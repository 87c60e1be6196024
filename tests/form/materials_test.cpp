// The material table and the reaction to a selection.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "form_fixture.h"
#include "varnitz/materials.h"

namespace varnitz {
namespace {

// The names and permittivities themselves are checked once, against the window the program makes
// (tests/e2e). Here: what must hold of any table the form is given.

TEST(DielectricTable, NamesAreWindows1251AndTheDefaultAgreesWithThePermittivityField) {
    EXPECT_STREQ(DielectricTable[0].name, "\xD1\xF3\xF5\xE0\xFF \xE1\xF3\xEC\xE0\xE3\xE0");  // cp1251
    // At start the permittivity field shows the default material's value, though none is applied.
    ASSERT_NE(kFieldTable[PermittivityField].startText, nullptr);
    Form f;
    f.host.Text(PermittivityField) = kFieldTable[PermittivityField].startText;
    EXPECT_EQ(f.form.ReadFieldValue(PermittivityField), DielectricTable[kDefaultMaterialIndex].permittivity);
    f.form.WriteFieldValue(PermittivityField, DielectricTable[kDefaultMaterialIndex].permittivity);
    EXPECT_STREQ(f.host.Text(PermittivityField).c_str(), kFieldTable[PermittivityField].startText);
}

TEST(DielectricTable, NamesAreDistinctAndOnlyOneIsThePrefixOfAnother) {
    int prefixes = 0;
    for (int i = 0; i < kDielectricCount; ++i) {
        const char* name = DielectricTable[i].name;
        EXPECT_NE(name[0], ' ');
        EXPECT_NE(name[std::strlen(name) - 1], ' ');
        for (int j = 0; j < kDielectricCount; ++j) {
            if (i == j) continue;
            EXPECT_STRNE(name, DielectricTable[j].name);
            if (std::strncmp(name, DielectricTable[j].name, std::strlen(name)) == 0) {
                ++prefixes;
                EXPECT_EQ(i, 10);
                EXPECT_EQ(j, 21);
            }
        }
    }
    EXPECT_EQ(prefixes, 1);
}

TEST(MaterialSelection, EachEntrySelectsItsOwnRowOnceAndRecomputes) {
    for (int i = 0; i < kDielectricCount; ++i) {
        SCOPED_TRACE(i);
        Form f;
        f.host.Text(PermittivityField) = "999";
        f.host.Text(PlateCapacitanceField) = "stale";
        f.host.Select(DielectricTable[i].name);
        EXPECT_EQ(f.Writes(PermittivityField), 1);
        // The written text reads back as this row's own double, not a neighbour's or a prefix's.
        EXPECT_EQ(f.form.ReadFieldValue(PermittivityField), DielectricTable[i].permittivity);
        EXPECT_NE(f.host.Text(PlateCapacitanceField), "stale");
    }
}

TEST(MaterialSelection, PlateCapacitanceFollowsTheSelection) {
    struct Case {
        const char* name;
        const char* permittivity;
        const char* plate;
    };
    const Case cases[] = {
        // clang-format off
        {"Вода дисц.",        "81",   "1593.72"},
        {"Метатитанат бария", "2000", "39351.1"},
        {"Стекло",            "5",    "98.3778"},
        {"Стеклотекстолит",   "5.5",  "108.216"},
        // clang-format on
    };
    Form f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.host.Type(PermittivityField, "10");  // typed by hand, replaced by the selection
        f.host.Select(c.name);
        EXPECT_EQ(f.host.Text(PermittivityField), c.permittivity);
        EXPECT_EQ(f.host.Text(PlateCapacitanceField), c.plate);
    }
}

TEST(MaterialSelection, SameTextIsWrittenAgainAndRecomputed) {
    Form f;
    f.host.Text(PlateCapacitanceField) = "stale";
    f.host.Select("Гетинакс");
    EXPECT_EQ(f.Writes(PermittivityField), 1);
    EXPECT_EQ(f.host.Text(PermittivityField), "5");
    EXPECT_EQ(f.host.Text(PlateCapacitanceField), "98.3778");
}

TEST(MaterialSelection, ANameThatIsNotExactlyARowWritesNothing) {
    const std::string tooLong = std::string("Стекло") + std::string(300, 'x');
    const char* texts[] = {
        "",         // no selection
        "стекло",   // case differs
        "Стекло ",  // trailing blank
        " Стекло",
        "Вода дисц",  // final dot missing
        "Стекл",      // a beginning
        "Стеклот",
        tooLong.c_str(),  // longer than the name buffer
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        Form f;
        f.host.Type(PermittivityField, "10");
        f.host.Select(text);
        EXPECT_EQ(f.Writes(PermittivityField), 0);
        EXPECT_EQ(f.host.Text(PermittivityField), "10");
        // The plate is still recomputed when the list holds text, with the field's own text.
        if (*text != '\0') {
            EXPECT_EQ(f.host.Text(PlateCapacitanceField), "196.756");
        } else {
            EXPECT_EQ(f.host.Text(PlateCapacitanceField), "98.3778");
        }
    }
}

TEST(MaterialSelection, EmptyThicknessStillTakesThePermittivity) {
    Form f;
    f.host.Type(ThicknessField, "");
    f.host.Select("Вода дисц.");
    EXPECT_EQ(f.host.Text(PermittivityField), "81");
    EXPECT_EQ(f.host.Text(PlateCapacitanceField), "98.3778");
}

// A host without a permittivity field: the write has no effect and nothing else breaks.
class NoPermittivityHost : public StringHost {
public:
    void SetFieldText(FieldId field, const char* text) override {
        if (field != PermittivityField) StringHost::SetFieldText(field, text);
    }
};

TEST(MaterialSelection, HostWithoutPermittivityField) {
    NoPermittivityHost host;
    FormController form(host);
    host.Attach(&form);
    host.Text(PermittivityField) = "";
    host.Select("Вода дисц.");
    EXPECT_EQ(host.Text(PermittivityField), "");
    EXPECT_EQ(host.Text(PlateCapacitanceField), "0");
}

}  // namespace
}  // namespace varnitz
