// The main window's content as data: what each of the 34 controls is, where it stands, which
// frame holds it and which field it shows or names; the client area, the picture's place and the
// caption. No platform here: the shell maps each kind to a Windows class and style, the page
// generator to an HTML element, and neither works anything out of the other's world.
#pragma once

#include "varnitz/form.h"
#include "varnitz/program_resources.h"

namespace varnitz {

enum class ControlKind {
    OuterFrame,  // a frame of the window, its caption at the right end of its top edge
    InnerFrame,  // a frame inside an outer one, its caption at the left end
    Label,       // the field's label, left of it
    Unit,        // the field's unit, right of it
    Field,       // the field's edit control
    List,        // the material list
};

// Client coordinates in pixels, from the top left corner; right and bottom edges excluded.
struct LayoutRect {
    int x, y, width, height;
};

constexpr int kNoFrame = -1;  // the outer frames stand in no frame
constexpr int kNoField = -1;  // frames show no field

struct WindowControl {
    ControlKind kind;
    const char* caption;  // frames only; every other text is the field table's
    int field;            // the FieldId it shows or names, or kNoField
    LayoutRect rect;
    int frame;  // the row of the innermost frame it stands in, or kNoFrame
};

// Row numbers of the frames, for the frame column; checked against the table below it.
constexpr int kUpperFrame = 0;
constexpr int kLowerFrame = 16;
constexpr int kAreaFrame = 17;
constexpr int kDielectricFrame = 24;

// In creation order, which is also the z-order, first on top. The list comes last although it
// stands between the rows of d and epsilon.
// clang-format off
inline constexpr WindowControl kWindowControls[] = {
    // kind                     caption                                      field                  x    y    w    h    frame
    {ControlKind::OuterFrame, "Энергия заряда и реактивное сопротивление", kNoField,              {5,   20,  415, 130}, kNoFrame},
    {ControlKind::Label,      nullptr,                                     VoltageField,          {15,  50,  100, 20},  kUpperFrame},
    {ControlKind::Field,      nullptr,                                     VoltageField,          {110, 50,  50,  18},  kUpperFrame},
    {ControlKind::Unit,       nullptr,                                     VoltageField,          {165, 50,  30,  20},  kUpperFrame},
    {ControlKind::Label,      nullptr,                                     CapacitanceField,      {15,  80,  100, 20},  kUpperFrame},
    {ControlKind::Field,      nullptr,                                     CapacitanceField,      {110, 80,  50,  18},  kUpperFrame},
    {ControlKind::Unit,       nullptr,                                     CapacitanceField,      {165, 80,  30,  20},  kUpperFrame},
    {ControlKind::Label,      nullptr,                                     FrequencyField,        {15,  110, 100, 20},  kUpperFrame},
    {ControlKind::Field,      nullptr,                                     FrequencyField,        {110, 110, 50,  18},  kUpperFrame},
    {ControlKind::Unit,       nullptr,                                     FrequencyField,        {165, 110, 30,  20},  kUpperFrame},
    {ControlKind::Label,      nullptr,                                     EnergyField,           {235, 65,  100, 20},  kUpperFrame},
    {ControlKind::Field,      nullptr,                                     EnergyField,           {300, 65,  80,  18},  kUpperFrame},
    {ControlKind::Unit,       nullptr,                                     EnergyField,           {385, 65,  30,  20},  kUpperFrame},
    {ControlKind::Label,      nullptr,                                     ReactanceField,        {235, 95,  100, 20},  kUpperFrame},
    {ControlKind::Field,      nullptr,                                     ReactanceField,        {300, 95,  80,  18},  kUpperFrame},
    {ControlKind::Unit,       nullptr,                                     ReactanceField,        {385, 95,  30,  20},  kUpperFrame},
    {ControlKind::OuterFrame, "Плоский конденсатор",                       kNoField,              {5,   170, 415, 280}, kNoFrame},
    {ControlKind::InnerFrame, "Полезная площадь",                          kNoField,              {10,  195, 150, 90},  kLowerFrame},
    {ControlKind::Label,      nullptr,                                     SideAField,            {15,  225, 25,  20},  kAreaFrame},
    {ControlKind::Field,      nullptr,                                     SideAField,            {45,  225, 50,  18},  kAreaFrame},
    {ControlKind::Unit,       nullptr,                                     SideAField,            {100, 225, 20,  20},  kAreaFrame},
    {ControlKind::Label,      nullptr,                                     SideBField,            {15,  255, 25,  20},  kAreaFrame},
    {ControlKind::Field,      nullptr,                                     SideBField,            {45,  255, 50,  18},  kAreaFrame},
    {ControlKind::Unit,       nullptr,                                     SideBField,            {100, 255, 20,  20},  kAreaFrame},
    {ControlKind::InnerFrame, "Диэлектрик",                                kNoField,              {10,  295, 150, 110}, kLowerFrame},
    {ControlKind::Label,      nullptr,                                     ThicknessField,        {15,  325, 25,  20},  kDielectricFrame},
    {ControlKind::Field,      nullptr,                                     ThicknessField,        {45,  325, 50,  18},  kDielectricFrame},
    {ControlKind::Unit,       nullptr,                                     ThicknessField,        {100, 325, 20,  20},  kDielectricFrame},
    {ControlKind::Label,      nullptr,                                     PermittivityField,     {15,  380, 100, 20},  kDielectricFrame},
    {ControlKind::Field,      nullptr,                                     PermittivityField,     {100, 380, 50,  18},  kDielectricFrame},
    {ControlKind::Label,      nullptr,                                     PlateCapacitanceField, {15,  425, 25,  20},  kLowerFrame},
    {ControlKind::Field,      nullptr,                                     PlateCapacitanceField, {45,  425, 90,  18},  kLowerFrame},
    {ControlKind::Unit,       nullptr,                                     PlateCapacitanceField, {140, 425, 22,  20},  kLowerFrame},
    // The list's height is the whole control's, the opened list included.
    {ControlKind::List,       nullptr,                                     MaterialList,          {15,  350, 135, 20},  kDielectricFrame},
};
// clang-format on
constexpr int kWindowControlCount = sizeof kWindowControls / sizeof kWindowControls[0];
static_assert(kWindowControlCount == 34, "four frames, nineteen labels, ten fields and the list");

constexpr bool IsFrame(ControlKind kind) { return kind == ControlKind::OuterFrame || kind == ControlKind::InnerFrame; }

// True when `rows` are the rows of all the table's frames, in the table's order.
constexpr bool AreTheFrameRows(const int* rows, int count) {
    int next = 0;
    for (int i = 0; i < kWindowControlCount; ++i) {
        if (!IsFrame(kWindowControls[i].kind)) continue;
        if (next == count || rows[next] != i) return false;
        ++next;
    }
    return next == count;
}
constexpr int kFrameRows[] = {kUpperFrame, kLowerFrame, kAreaFrame, kDielectricFrame};
static_assert(AreTheFrameRows(kFrameRows, sizeof kFrameRows / sizeof kFrameRows[0]), "a frame row moved");
static_assert(kWindowControls[kUpperFrame].kind == ControlKind::OuterFrame &&
                  kWindowControls[kLowerFrame].kind == ControlKind::OuterFrame &&
                  kWindowControls[kUpperFrame].rect.y < kWindowControls[kLowerFrame].rect.y,
              "the upper and the lower frame, in this order");
static_assert(kWindowControls[kAreaFrame].kind == ControlKind::InnerFrame &&
                  kWindowControls[kDielectricFrame].kind == ControlKind::InnerFrame &&
                  kWindowControls[kAreaFrame].rect.y < kWindowControls[kDielectricFrame].rect.y,
              "the area's and the dielectric's frame, in this order");

// A row's text: a frame's caption, or the label, unit or start text of its field from the field
// table; nullptr for the list and for the results, which get theirs from the first recalculation.
constexpr const char* ControlText(const WindowControl& control) {
    switch (control.kind) {
        case ControlKind::OuterFrame:
        case ControlKind::InnerFrame: return control.caption;
        case ControlKind::Label: return kFieldTable[control.field].label;
        case ControlKind::Unit: return kFieldTable[control.field].unit;
        case ControlKind::Field: return kFieldTable[control.field].startText;
        case ControlKind::List: return nullptr;
    }
    return nullptr;
}

// The window's caption and its fixed outer size, frame and caption bar included.
constexpr const char* kWindowCaption = "Varnitz";
constexpr int kWindowWidth = 430;
constexpr int kWindowHeight = 480;
// The client area the layout needs: to the right and the bottom edge of its farthest controls.
constexpr int LayoutExtent(bool across) {
    int extent = 0;
    for (const WindowControl& c : kWindowControls) {
        const int edge = across ? c.rect.x + c.rect.width : c.rect.y + c.rect.height;
        if (edge > extent) extent = edge;
    }
    return extent;
}
constexpr int kLayoutWidth = LayoutExtent(true);
constexpr int kLayoutHeight = LayoutExtent(false);

// Where the main window paints PlatePicture at its own size: inside the lower frame, right of the
// inner frames; no control but the lower frame covers it.
constexpr LayoutRect kPictureRect = {175, 190, VARNITZ_PLATE_PICTURE_WIDTH, VARNITZ_PLATE_PICTURE_HEIGHT};
constexpr int kPictureFrame = kLowerFrame;

}  // namespace varnitz
