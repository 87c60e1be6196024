#include "controls.h"

#include "text_border.h"
#include "varnitz/materials.h"
#include "varnitz/window_layout.h"

namespace varnitz {

HWND FieldControls[kFieldCount] = {};

namespace {

constexpr DWORD kOuterFrame = WS_CHILD | WS_VISIBLE | BS_GROUPBOX | BS_RIGHT;  // caption on the right
constexpr DWORD kInnerFrame = WS_CHILD | WS_VISIBLE | BS_GROUPBOX;
constexpr DWORD kLabel = WS_CHILD | WS_VISIBLE | SS_LEFT;
constexpr DWORD kDigitsInput = WS_CHILD | WS_VISIBLE | ES_NUMBER | ES_AUTOHSCROLL | ES_RIGHT;
constexpr DWORD kTextInput = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | ES_RIGHT;
constexpr DWORD kDigitsResult = WS_CHILD | WS_VISIBLE | ES_NUMBER | ES_READONLY | ES_AUTOHSCROLL | ES_RIGHT;
constexpr DWORD kTextResult = WS_CHILD | WS_VISIBLE | ES_READONLY | ES_AUTOHSCROLL | ES_RIGHT;
constexpr DWORD kDropDownList = WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST;
static_assert(kOuterFrame == 0x50000207 && kInnerFrame == 0x50000007 && kLabel == 0x50000000, "");
static_assert(kDigitsInput == 0x50002082 && kTextInput == 0x50000082, "");
static_assert(kDigitsResult == 0x50002882 && kTextResult == 0x50000882 && kDropDownList == 0x50200003, "");

constexpr int kUnbound = kNoField;  // frames, labels and units
constexpr int kListId = 1;          // the only control with an identifier; controls are told apart by handle

// What CreateControl takes for each row of the window's table: the arguments of CreateWindowExA,
// or of its Unicode twin where the text border converts.
struct ControlRow {
    const char* className;
    const char* text;  // nullptr: no text
    DWORD style;
    int x, y, width, height;
    int id;
    int field;  // FieldId, or kUnbound
};

// A field's style says what the user can type.
constexpr DWORD FieldStyle(int field) {
    switch (kFieldTable[field].entry) {
        case FieldEntry::DigitsOnly: return kDigitsInput;
        case FieldEntry::AnyText: return kTextInput;
        case FieldEntry::ReadOnly: return kTextResult;
        case FieldEntry::ReadOnlyDigits: return kDigitsResult;
        case FieldEntry::ListChoice: return kDropDownList;
    }
    return 0;
}

constexpr ControlRow RowOf(const WindowControl& c) {
    const char* className = "Static";  // labels and units
    DWORD style = kLabel;
    switch (c.kind) {
        case ControlKind::OuterFrame:
            className = "Button";
            style = kOuterFrame;
            break;
        case ControlKind::InnerFrame:
            className = "Button";
            style = kInnerFrame;
            break;
        case ControlKind::Label:
        case ControlKind::Unit: break;
        case ControlKind::Field:
            className = "Edit";
            style = FieldStyle(c.field);
            break;
        case ControlKind::List:
            className = "ComboBox";
            style = kDropDownList;
            break;
    }
    const bool bound = c.kind == ControlKind::Field || c.kind == ControlKind::List;
    return ControlRow{className,
                      ControlText(c),
                      style,
                      c.rect.x,
                      c.rect.y,
                      c.rect.width,
                      c.rect.height,
                      c.kind == ControlKind::List ? kListId : 0,
                      bound ? c.field : kUnbound};
}

struct ControlTable {
    ControlRow rows[kWindowControlCount];
};

constexpr ControlTable MakeControlTable() {
    ControlTable table{};
    for (int i = 0; i < kWindowControlCount; ++i) table.rows[i] = RowOf(kWindowControls[i]);
    return table;
}

// Made at compile time: the program holds one constant table, each column an argument of
// CreateControl.
constexpr ControlTable kControlTable = MakeControlTable();
constexpr const ControlRow (&kControls)[kWindowControlCount] = kControlTable.rows;

RECT RectOf(const ControlRow& row) { return RECT{row.x, row.y, row.x + row.width, row.y + row.height}; }

bool IsLabel(const ControlRow& row) { return row.field == kUnbound && row.style == kLabel; }

bool IsEdit(const ControlRow& row) { return row.field != kUnbound && row.style != kDropDownList; }

bool OverlapsField(const ControlRow& label) {
    for (const ControlRow& other : kControls) {
        RECT shared;
        const RECT a = RectOf(label), b = RectOf(other);
        if (other.field != kUnbound && IntersectRect(&shared, &a, &b)) return true;
    }
    return false;
}

WNDPROC gStaticProc = nullptr;  // the labels' own class procedure
HFONT gControlFont = nullptr;   // nullptr: the system font, as a control draws by default

// Some labels are wider than the gap before their field and reach under it. Neither window has
// WS_CLIPSIBLINGS, so whichever paints last owns the shared strip, and a static fills its whole
// rectangle with the background brush: a label repainted on its own (Windows repaints statics when
// Alt shows the keyboard cues) would wipe the start of the field's text. Taking the strip out of
// the label's update region before the static paints clips its BeginPaint to the rest, whatever
// the order of painting; class, style, place and size stay as they are. A window region would do
// the same on Windows, but Wine ignores the regions of child windows.
LRESULT CALLBACK OverlappingLabelProc(HWND label, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        RECT labelRect;
        GetWindowRect(label, &labelRect);  // no border: the window's corner is the client origin
        for (HWND field : FieldControls) {
            RECT fieldRect, shared;
            if (!field || !GetWindowRect(field, &fieldRect) || !IntersectRect(&shared, &labelRect, &fieldRect))
                continue;
            OffsetRect(&shared, -labelRect.left, -labelRect.top);
            ValidateRect(label, &shared);
        }
    }
    return CallControlProc(gStaticProc, label, message, wParam, lParam);
}

// A font given to an edit field brings margins of its own; the field keeps those it had with the
// system font, so that its text stands where it always has.
void GiveFont(HWND control, HFONT font, bool edit) {
    const LRESULT margins = edit ? SendMessageW(control, EM_GETMARGINS, 0, 0) : 0;
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (edit) SendMessageW(control, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, margins);
}

}  // namespace

void CreateFormControls(HWND window, HINSTANCE instance) {
    gControlFont = CreateControlFont();
    for (const ControlRow& c : kControls) {
        HWND control = CreateControl(c.className, c.text, c.style, c.x, c.y, c.width, c.height, window, c.id, instance);
        if (c.field != kUnbound) FieldControls[c.field] = control;
        if (control && gControlFont) GiveFont(control, gControlFont, IsEdit(c));
        if (control && IsLabel(c) && OverlapsField(c)) gStaticProc = SubclassControl(control, OverlappingLabelProc);
    }

    HWND list = FieldControls[MaterialList];
    for (const DielectricMaterial& material : DielectricTable) {
        SendTextMessage(list, CB_INSERTSTRING, static_cast<WPARAM>(-1), material.name);
    }
    // Selecting here sends no CBN_SELCHANGE: the permittivity field keeps its start text "5".
    // A prefix search from index 1 on: it meets "Стекло" at its own index before "Стеклотекстолит".
    SendTextMessage(list, CB_SELECTSTRING, 0, DielectricTable[kDefaultMaterialIndex].name);
}

void ReleaseFormControls() {
    DeleteControlFont(gControlFont);
    gControlFont = nullptr;
}

bool FieldOfControl(HWND control, FieldId* field) {
    if (!control) return false;  // a failed control's null entry must not match a command without one
    for (int i = 0; i < kFieldCount; ++i) {
        if (FieldControls[i] == control) {
            *field = static_cast<FieldId>(i);
            return true;
        }
    }
    return false;
}

int ControlFieldAccess::FieldTextLength(FieldId field) {
    HWND control = FieldControls[field];
    return control ? WindowTextLength(control) : 0;
}

void ControlFieldAccess::FieldText(FieldId field, char* buffer, int capacity) {
    if (capacity <= 0) return;
    buffer[0] = '\0';
    HWND control = FieldControls[field];
    if (control) ReadWindowText(control, buffer, capacity);
}

void ControlFieldAccess::SetFieldText(FieldId field, const char* text) {
    HWND control = FieldControls[field];
    if (control) WriteWindowText(control, text);
}

}  // namespace varnitz
