// The form: its eleven fields, the host interface it reads and writes them through, and the
// controller that recomputes a result whenever one of its inputs changes. No platform header here.
#pragma once

namespace varnitz {

enum FieldId : int {
    VoltageField,
    CapacitanceField,
    FrequencyField,
    EnergyField,
    ReactanceField,
    SideAField,
    SideBField,
    ThicknessField,
    PermittivityField,
    PlateCapacitanceField,
    MaterialList,
};
constexpr int kFieldCount = 11;

enum class FieldRole { Input, Result, List };
// What the user can type into a field.
enum class FieldEntry {
    DigitsOnly,      // digits only
    AnyText,         // anything
    ReadOnly,        // nothing: a result
    ReadOnlyDigits,  // nothing: a result, marked digits-only as well, as the window has always made
                     // the energy and the reactance; a read-only field ignores the mark
    ListChoice,      // an entry of the list
};

struct FieldInfo {
    FieldId id;
    FieldRole role;
    FieldEntry entry;
    const char* label;      // static text left of the field; nullptr for the list
    const char* unit;       // static text right of the field; nullptr where there is none
    const char* startText;  // nullptr: a result, written at start; or the list, selected at start
};

// Indexed by FieldId. Defined here so that the shell builds its controls from it at compile time.
// clang-format off
inline constexpr FieldInfo kFieldTable[kFieldCount] = {
    // id                   role               entry                       label          unit     start text
    {VoltageField,          FieldRole::Input,  FieldEntry::DigitsOnly,     "Напряжение:", "В",     "2200"},
    {CapacitanceField,      FieldRole::Input,  FieldEntry::AnyText,        "Емкость:",    "мкФ",   "3.3"},
    {FrequencyField,        FieldRole::Input,  FieldEntry::DigitsOnly,     "Частота:",    "Гц",    "50"},
    {EnergyField,           FieldRole::Result, FieldEntry::ReadOnlyDigits, "Энергия:",    "Дж",    nullptr},
    {ReactanceField,        FieldRole::Result, FieldEntry::ReadOnlyDigits, "Xc:",         "Ом",    nullptr},
    {SideAField,            FieldRole::Input,  FieldEntry::DigitsOnly,     "a =",         "мм",    "100"},
    {SideBField,            FieldRole::Input,  FieldEntry::DigitsOnly,     "b =",         "мм",    "100"},
    {ThicknessField,        FieldRole::Input,  FieldEntry::AnyText,        "d =",         "мм",    "4.5"},
    {PermittivityField,     FieldRole::Input,  FieldEntry::AnyText,        "epsilon:",    nullptr, "5"},
    {PlateCapacitanceField, FieldRole::Result, FieldEntry::ReadOnly,       "C =",         "пФ",    nullptr},
    {MaterialList,          FieldRole::List,   FieldEntry::ListChoice,     nullptr,       nullptr, nullptr},
};
// clang-format on

// What the form needs from its host. A host over real controls calls OnFieldUpdated for a field
// before SetFieldText into it returns; the rules make that nested call harmless.
//
// Texts are Windows-1251 bytes, one a character. A field that shows a character 1251 lacks (a
// Unicode control, a browser's input) reads it as one "?": a surrogate pair is one character, and
// no look-alike is taken, for a look-alike makes another number of what the field shows ("10²"
// would read as 102; it reads "10?", which is 10, as any text that stops being a number). The
// length is that of the text so read. Every host follows it; tests/unmapped_characters.txt holds
// the cases both the exe and the page are tested with. A field that holds 1251 text itself (a
// control made by the single-byte functions on a 1251 system) has nothing to convert: the system
// converted what was pasted into it, and the field shows what it holds.
class FieldAccess {
public:
    // Characters in the field's text; for MaterialList the selected name's length, 0 for none.
    virtual int FieldTextLength(FieldId field) = 0;
    // At most capacity - 1 characters of the text, then a NUL.
    virtual void FieldText(FieldId field, char* buffer, int capacity) = 0;
    // Replaces an edit field's text. A host without that field's control does nothing.
    virtual void SetFieldText(FieldId field, const char* text) = 0;

protected:
    // Never deleted through this interface. Non-virtual, so that a host at namespace scope is
    // constant-initialized and needs no destructor registered at start-up.
    ~FieldAccess() = default;
};

// Holds only its host. Every value is read from text when a rule needs it.
class FormController {
public:
    constexpr explicit FormController(FieldAccess& access) : access_(access) {}

    void OnFieldUpdated(FieldId field);
    void OnMaterialSelected();
    void RecalculateAll();

    double ReadFieldValue(FieldId field);
    void WriteFieldValue(FieldId field, double value);

    FieldAccess& Access() { return access_; }

private:
    FieldAccess& access_;
};

}  // namespace varnitz
