// Writes the window's table as JSON on stdout, for the page generator (web/page/make_page.py) and
// the page's tests (tests/web/page_test.mjs): the 34 controls (kind, text, field, rectangle, frame,
// the page element's id), the fields' names, roles, entries, labels and units, the list's entries
// and default, the client area, the picture's place and the caption. Everything comes from form/'s
// tables as they are; the generator maps kinds to HTML and works nothing out, and the tests find
// the page's elements by the ids written here. Texts are the program's bytes, each written as \u00XX.
#include <cstdio>
#include <string>

#include "varnitz/form.h"
#include "varnitz/materials.h"
#include "varnitz/window_layout.h"

namespace {

using namespace varnitz;

std::string Json(const char* text) {
    if (text == nullptr) return "null";
    std::string out = "\"";
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        char escaped[8];
        if (*p < 0x20 || *p >= 0x7F || *p == '"' || *p == '\\') {
            std::snprintf(escaped, sizeof escaped, "\\u%04x", *p);
            out += escaped;
        } else {
            out += static_cast<char>(*p);
        }
    }
    return out + "\"";
}

// The FieldId's name in form.h, by which the tests call the field.
const char* FieldName(FieldId field) {
    switch (field) {
        case VoltageField: return "VoltageField";
        case CapacitanceField: return "CapacitanceField";
        case FrequencyField: return "FrequencyField";
        case EnergyField: return "EnergyField";
        case ReactanceField: return "ReactanceField";
        case SideAField: return "SideAField";
        case SideBField: return "SideBField";
        case ThicknessField: return "ThicknessField";
        case PermittivityField: return "PermittivityField";
        case PlateCapacitanceField: return "PlateCapacitanceField";
        case MaterialList: return "MaterialList";
    }
    return "?";
}

// The page element of a field (its edit control or the list), by its FieldId.
std::string FieldElement(int field) { return "f" + std::to_string(field); }

// The page element of a control: a field's own, or for every other control one by its row.
std::string ElementId(int row) {
    const WindowControl& c = kWindowControls[row];
    const bool bound = c.kind == ControlKind::Field || c.kind == ControlKind::List;
    return bound ? FieldElement(c.field) : "c" + std::to_string(row);
}

const char* KindName(ControlKind kind) {
    switch (kind) {
        case ControlKind::OuterFrame: return "outer-frame";
        case ControlKind::InnerFrame: return "inner-frame";
        case ControlKind::Label: return "label";
        case ControlKind::Unit: return "unit";
        case ControlKind::Field: return "field";
        case ControlKind::List: return "list";
    }
    return "?";
}

const char* RoleName(FieldRole role) {
    switch (role) {
        case FieldRole::Input: return "input";
        case FieldRole::Result: return "result";
        case FieldRole::List: return "list";
    }
    return "?";
}

const char* EntryName(FieldEntry entry) {
    switch (entry) {
        case FieldEntry::DigitsOnly: return "digits";
        case FieldEntry::AnyText: return "text";
        case FieldEntry::ReadOnly:
        case FieldEntry::ReadOnlyDigits: return "read-only";
        case FieldEntry::ListChoice: return "choice";
    }
    return "?";
}

}  // namespace

int main() {
#if defined(__GNUC__) && !defined(__clang__)
    const char* encoding = "windows-1251";  // the build's -fexec-charset
#else
    const char* encoding = "utf-8";
#endif
    std::printf("{\n  \"encoding\": \"%s\",\n  \"caption\": %s,\n", encoding, Json(kWindowCaption).c_str());
    std::printf("  \"client\": [%d, %d],\n", kLayoutWidth, kLayoutHeight);
    std::printf("  \"picture\": [%d, %d, %d, %d],\n  \"pictureFrame\": %d,\n", kPictureRect.x, kPictureRect.y,
                kPictureRect.width, kPictureRect.height, kPictureFrame);
    std::printf("  \"controls\": [\n");
    for (int i = 0; i < kWindowControlCount; ++i) {
        const WindowControl& c = kWindowControls[i];
        // clang-format off
        std::printf("    {\"kind\": \"%s\", \"text\": %s, \"field\": %d, \"rect\": [%d, %d, %d, %d], \"frame\": %d, "
                    "\"element\": \"%s\"}%s\n",
                    KindName(c.kind), Json(ControlText(c)).c_str(), c.field, c.rect.x, c.rect.y, c.rect.width,
                    c.rect.height, c.frame, ElementId(i).c_str(), i + 1 < kWindowControlCount ? "," : "");
        // clang-format on
    }
    std::printf("  ],\n  \"fields\": [\n");
    for (int i = 0; i < kFieldCount; ++i) {
        const FieldInfo& f = kFieldTable[i];
        // clang-format off
        std::printf("    {\"id\": %d, \"name\": \"%s\", \"element\": \"%s\", \"role\": \"%s\", \"entry\": \"%s\", "
                    "\"label\": %s, \"unit\": %s}%s\n",
                    static_cast<int>(f.id), FieldName(f.id), FieldElement(f.id).c_str(), RoleName(f.role),
                    EntryName(f.entry), Json(f.label).c_str(), Json(f.unit).c_str(), i + 1 < kFieldCount ? "," : "");
        // clang-format on
    }
    std::printf("  ],\n  \"list\": [");
    for (int i = 0; i < kDielectricCount; ++i) {
        std::printf("%s%s", i ? ", " : "", Json(DielectricTable[i].name).c_str());
    }
    std::printf("],\n  \"listDefault\": %d\n}\n", kDefaultMaterialIndex);
    return 0;
}
