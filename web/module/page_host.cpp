// The form in a web page: FieldAccess over the page's fields, and the few calls the page makes.
//
// Edit fields live in the page, which hands their texts over as Windows-1251 bytes, one byte a
// character. The material list lives here: like the Windows list, which keeps the very bytes it was
// filled with from DielectricTable, it answers with the table's own name for its selection, so the
// comparison in ApplyMaterialPermittivity sees what it sees on Windows whatever the compiler's
// character set.
#include <cstring>

#include "varnitz/form.h"
#include "varnitz/materials.h"

#define VARNITZ_IMPORT(name) __attribute__((import_module("page"), import_name(name)))
#define VARNITZ_EXPORT(name) __attribute__((export_name(name)))

// The page's side: the field's text length, its text (at most capacity - 1 bytes and a NUL), a new text.
extern "C" {
VARNITZ_IMPORT("field_text_length") int PageFieldTextLength(int field);
VARNITZ_IMPORT("field_text") void PageFieldText(int field, char* buffer, int capacity);
VARNITZ_IMPORT("set_field_text") void PageSetFieldText(int field, const char* text);
}

namespace varnitz {
namespace {

constexpr int kNoSelection = -1;

// wasm leaves the sign and payload of a NaN made by an operation to the machine: x86 gives the
// default NaN the program shows as "-1.#IND", arm64 a positive one that would show as "1.#QNAN".
// No field ever reads as a NaN, so every NaN a formula gives was made by an operation: show it
// as the program does on the x86 it was written for.
constexpr const char* kArmDefaultNanText = "1.#QNAN";
constexpr const char* kDefaultNanText = "-1.#IND";

class PageFieldAccess final : public FieldAccess {
public:
    int FieldTextLength(FieldId field) override {
        if (field != MaterialList) return PageFieldTextLength(field);
        return selected_ == kNoSelection ? 0 : static_cast<int>(std::strlen(DielectricTable[selected_].name));
    }

    void FieldText(FieldId field, char* buffer, int capacity) override {
        if (capacity <= 0) return;
        if (field != MaterialList) {
            PageFieldText(field, buffer, capacity);
            return;
        }
        const char* name = selected_ == kNoSelection ? "" : DielectricTable[selected_].name;
        int i = 0;
        for (; i < capacity - 1 && name[i] != '\0'; ++i) buffer[i] = name[i];
        buffer[i] = '\0';
    }

    void SetFieldText(FieldId field, const char* text) override {
        if (field == MaterialList) return;  // a drop-down list has no text of its own to set
        if (std::strcmp(text, kArmDefaultNanText) == 0) text = kDefaultNanText;
        PageSetFieldText(field, text);
    }

    void Select(int index) { selected_ = index >= 0 && index < kDielectricCount ? index : kNoSelection; }

private:
    int selected_ = kNoSelection;
};

PageFieldAccess gPageAccess;
FormController gForm(gPageAccess);

}  // namespace
}  // namespace varnitz

extern "C" {

// Start: the page holds its start texts; the list gets its default selection, which applies no
// material (the permittivity keeps its start text); then the three results are filled.
VARNITZ_EXPORT("varnitz_start") void VarnitzStart(int materialIndex) {
    varnitz::gPageAccess.Select(materialIndex);
    varnitz::gForm.RecalculateAll();
}

// The text of an edit field has changed.
VARNITZ_EXPORT("varnitz_field_updated") void VarnitzFieldUpdated(int field) {
    if (field >= 0 && field < varnitz::kFieldCount && field != varnitz::MaterialList) {
        varnitz::gForm.OnFieldUpdated(static_cast<varnitz::FieldId>(field));
    }
}

// The user has picked an entry of the list.
VARNITZ_EXPORT("varnitz_material_selected") void VarnitzMaterialSelected(int materialIndex) {
    varnitz::gPageAccess.Select(materialIndex);
    varnitz::gForm.OnMaterialSelected();
}

}  // extern "C"
