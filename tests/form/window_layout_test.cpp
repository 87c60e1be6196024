// What the window's table must satisfy, whatever its numbers: every field shown once and named
// by its own label, each control inside the frame the table says, the picture free of controls.
// The numbers themselves are checked once, against the windows the program makes (tests/e2e).
#include <gtest/gtest.h>

#include "varnitz/window_layout.h"

namespace varnitz {
namespace {

bool Inside(const LayoutRect& inner, const LayoutRect& outer) {
    return outer.x <= inner.x && outer.y <= inner.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

bool Overlap(const LayoutRect& a, const LayoutRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The row of `field` with `kind`, or -1; `count` says how many there are.
int RowOf(ControlKind kind, int field, int* count) {
    int row = -1;
    *count = 0;
    for (int i = 0; i < kWindowControlCount; ++i) {
        if (kWindowControls[i].kind == kind && kWindowControls[i].field == field) {
            row = i;
            ++*count;
        }
    }
    return row;
}

TEST(WindowLayout, EveryFieldIsShownOnceWithItsOwnLabelAndUnit) {
    for (int field = 0; field < kFieldCount; ++field) {
        SCOPED_TRACE(field);
        const FieldInfo& info = kFieldTable[field];
        int count = 0;
        const int shown = RowOf(info.role == FieldRole::List ? ControlKind::List : ControlKind::Field, field, &count);
        ASSERT_EQ(count, 1);
        const LayoutRect& at = kWindowControls[shown].rect;

        // A label exactly where the field table has one, on the field's line, to its left.
        const int label = RowOf(ControlKind::Label, field, &count);
        EXPECT_EQ(count, info.label ? 1 : 0);
        if (label >= 0) {
            const WindowControl& c = kWindowControls[label];
            EXPECT_EQ(c.rect.y, at.y) << "a label names the field on its own line";
            EXPECT_LT(c.rect.x, at.x);
            EXPECT_EQ(c.frame, kWindowControls[shown].frame);
        }
        // A unit exactly where the field table has one, on the field's line, right of it.
        const int unit = RowOf(ControlKind::Unit, field, &count);
        EXPECT_EQ(count, info.unit ? 1 : 0);
        if (unit >= 0) {
            const WindowControl& c = kWindowControls[unit];
            EXPECT_EQ(c.rect.y, at.y);
            EXPECT_GE(c.rect.x, at.x + at.width);
            EXPECT_EQ(c.frame, kWindowControls[shown].frame);
        }
    }
}

TEST(WindowLayout, EachControlStandsInItsFrameAndNoSmallerOne) {
    int frames = 0;
    for (int i = 0; i < kWindowControlCount; ++i) {
        SCOPED_TRACE(i);
        const WindowControl& c = kWindowControls[i];
        EXPECT_EQ(c.caption != nullptr, IsFrame(c.kind)) << "frames have captions, nothing else has one";
        EXPECT_EQ(c.field == kNoField, IsFrame(c.kind));
        EXPECT_EQ(c.frame == kNoFrame, c.kind == ControlKind::OuterFrame);
        frames += IsFrame(c.kind);
        EXPECT_TRUE(Inside(c.rect, LayoutRect{0, 0, kLayoutWidth, kLayoutHeight}));
        if (c.frame == kNoFrame) continue;
        ASSERT_TRUE(c.frame >= 0 && c.frame < kWindowControlCount);
        const WindowControl& frame = kWindowControls[c.frame];
        ASSERT_TRUE(IsFrame(frame.kind));
        EXPECT_TRUE(Inside(c.rect, frame.rect));
        for (int k = 0; k < kWindowControlCount; ++k) {
            const WindowControl& other = kWindowControls[k];
            if (k != c.frame && k != i && IsFrame(other.kind) && Inside(c.rect, other.rect)) {
                EXPECT_FALSE(Inside(other.rect, frame.rect)) << "row " << k << " is a smaller frame around it";
            }
        }
    }
    EXPECT_EQ(frames, 4);
}

TEST(WindowLayout, ThePictureLiesInItsFrameAndUnderNoOtherControl) {
    ASSERT_TRUE(IsFrame(kWindowControls[kPictureFrame].kind));
    EXPECT_TRUE(Inside(kPictureRect, kWindowControls[kPictureFrame].rect));
    for (int i = 0; i < kWindowControlCount; ++i) {
        SCOPED_TRACE(i);
        if (i == kPictureFrame) continue;
        EXPECT_FALSE(Overlap(kPictureRect, kWindowControls[i].rect));
    }
}

}  // namespace
}  // namespace varnitz
