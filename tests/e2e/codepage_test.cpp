// What the window shows and what its fields hold after a walk of typed and pasted texts and list
// choices, recorded for codepage_walk.sh, which runs this under several ANSI code pages and
// compares each record with the one made under 1251: the same pixels, the same texts.
// Written into the artefact folder: codepage.txt (the code page it ran under), window.bmp, list.bmp
// (the window with its list opened) and walk.txt.
#include <cstdio>
#include <string>
#include <vector>

#include "fixture.h"

namespace e2e {
namespace {

// Bytes outside printable ASCII as \xNN.
std::string Escaped(const std::string& text) {
    std::string escaped;
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            escaped += static_cast<char>(c);
        } else {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", c);
            escaped += code;
        }
    }
    return escaped;
}

// One line: the step, then each field's text.
std::string FieldTexts(const Dorvel& app, const char* step) {
    std::string line = step;
    for (int field = 0; field < kFieldCount; ++field) line += " | " + Escaped(Text(app, static_cast<FieldId>(field)));
    return line + "\n";
}

bool WriteFile(const std::string& name, const std::string& content) {
    const std::string path = ArtifactDirectory() + "\\" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    return std::fclose(file) == 0 && written;
}

// The screen's box, drawn and shot into the artefact folder's picture of that name. With a
// reference run (--reference) whose picture of that name exists, shot again until it equals that
// one, for half the hang limit at most (the walk's two pictures share one): a paint reaches the
// display only once the program next waits, so the comparison itself is the condition. The last
// shot is saved either way, for the script's comparison to judge and to name the box that differs
// within the walk's own limit.
bool SavePicture(const Dorvel& app, const RECT& box, const char* name) {
    Capture reference;
    std::string unread;
    const bool compared =
        !ReferenceDirectory().empty() && ReadBitmap(ReferenceDirectory() + "\\" + name, &reference, &unread);
    Capture shot;
    const DWORD started = GetTickCount();
    do {
        shot = CaptureSettled(app, box);
        if (!compared ||
            (shot.width == reference.width && shot.height == reference.height && shot.pixels == reference.pixels)) {
            break;
        }
    } while (GetTickCount() - started < HangLimitMs() / 2);
    return SaveBitmap(shot, ArtifactDirectory() + "\\" + name);
}

RECT Union(const RECT& a, const RECT& b) {
    RECT both{};
    UnionRect(&both, &a, &b);
    return both;
}

// How a step of the walk puts its text into a field.
enum class Entry { Typed, TypedThenBackspace, Pasted, PastedWide, SetByMessage };

struct TextStep {
    const char* name;
    Entry entry;
    FieldId field;
    std::string text;   // Windows-1251
    std::wstring wide;  // PastedWide: any Unicode text
};

// Typed: Russian letters where any text goes, letters refused where only digits go. Pasted:
// Russian text, and characters that 1251 lacks (Polish, Chinese, an emoji of two UTF-16 units),
// which the field shows whatever the code page (what the form reads of them is field_text_test's
// to check). The long ones are longer than the program's buffer on its stack, and read through
// one from the heap.
const std::vector<TextStep>& TextSteps() {
    static const std::vector<TextStep> steps = {
        {"typed into capacitance", Entry::Typed, CapacitanceField, "4,7 мкФ", L""},
        {"typed into voltage", Entry::Typed, VoltageField, "12аБ3x", L""},
        {"typed and deleted in thickness", Entry::TypedThenBackspace, ThicknessField, "0.5ё", L""},
        {"pasted into permittivity", Entry::Pasted, PermittivityField, "7 Стекло", L""},
        {"pasted into side a", Entry::Pasted, SideAField, "25 мм", L""},
        {"pasted what 1251 lacks into thickness", Entry::PastedWide, ThicknessField, "", L"3\u0105\u4E2D\U0001F600"},
        {"capacitance set by a message", Entry::SetByMessage, CapacitanceField, "1е3", L""},
        {"long text set by a message", Entry::SetByMessage, CapacitanceField, "2" + std::string(100, '\xFF'), L""},
        {"long text pasted", Entry::Pasted, PermittivityField, "4" + std::string(100, '\xE6'), L""},
    };
    return steps;
}

// Run also against the shipped 32-bit exe.
class CodePage : public DorvelTest {};

TEST_F(CodePage, Walk) {
    ASSERT_TRUE(WriteFile("codepage.txt", std::to_string(GetACP()) + "\n"));
    std::string walk;

    // Every control's text as the program made it, and the list's entries.
    for (int i = 0; i < kControlCount; ++i) {
        if (kControls[i].text) {
            EXPECT_TEXT(Text(app.controls[i]), kControls[i].text) << "control " << i + 1;
        }
    }
    for (int i = 0; i < kMaterialCount; ++i) {
        EXPECT_TEXT(ListEntry(app.fields[MaterialList], i), kMaterialNames[i]) << "entry " << i;
        walk += "entry " + std::to_string(i) + ": " + Escaped(ListEntry(app.fields[MaterialList], i)) + "\n";
    }
    walk += FieldTexts(app, "start");

    RECT window{};
    GetWindowRect(app.main, &window);
    EXPECT_TRUE(SavePicture(app, window, "window.bmp"));

    // The list opened by a click and shot with the window; then an entry taken with the mouse.
    HWND list = app.fields[MaterialList];
    HWND dropped = OpenListByClick(app);
    ASSERT_NE(dropped, nullptr) << "a click did not open the list, or it was not drawn";
    RECT opened{};
    GetWindowRect(dropped, &opened);
    EXPECT_TRUE(SavePicture(app, Union(window, opened), "list.bmp"));
    Key(app, list, VK_ESCAPE);
    ASSERT_EQ(DroppedList(app), nullptr) << "Escape did not close the list";
    SelectByMouse(app, 3);
    walk += FieldTexts(app, "entry clicked");

    for (const TextStep& step : TextSteps()) {
        HWND field = app.fields[step.field];
        switch (step.entry) {
            case Entry::Typed:
            case Entry::TypedThenBackspace:
                ClickField(app, step.field);
                ReplaceText(app, step.field, step.text);
                if (step.entry == Entry::TypedThenBackspace) Key(app, field, VK_BACK);
                break;
            case Entry::Pasted:
                ClickField(app, step.field);
                Paste(app, step.field, step.text);
                break;
            case Entry::PastedWide:
                ClickField(app, step.field);
                if (!SetClipboardWide(step.wide)) ADD_FAILURE() << "cannot set the clipboard";
                SelectAll(app, step.field);
                TypeInto(app, step.field, "\x16");  // Ctrl+V
                break;
            case Entry::SetByMessage: SetText(field, step.text); break;
        }
        walk += FieldTexts(app, step.name);
    }

    // The closed list: a Russian letter picks the first entry it begins, an arrow the next one;
    // then the mouse takes the last entry.
    OpenListByClick(app);
    Key(app, list, VK_ESCAPE);
    Type(app, list, "П");
    walk += FieldTexts(app, "letter in the list");
    Key(app, list, VK_DOWN);
    walk += FieldTexts(app, "arrow in the list");
    SelectByMouse(app, kMaterialCount - 1);
    walk += FieldTexts(app, "last entry by mouse");

    EXPECT_TRUE(WriteFile("walk.txt", walk));
}

}  // namespace
}  // namespace e2e
