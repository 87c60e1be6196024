// The assertions the tests share (fixture.h): texts, results, the picture.
#include "fixture.h"

#include <algorithm>
#include <cstdio>

namespace e2e {

namespace {

// Converts Windows-1251 text to UTF-8 for failure messages. Text over 200 bytes is shown as its
// length and first 40 characters; the nested call gets only 40 bytes, so the recursion ends there.
std::string Readable(const std::string& cp1251) {
    if (cp1251.size() > 200)
        return "<" + std::to_string(cp1251.size()) + " characters beginning \"" + Readable(cp1251.substr(0, 40)) +
               "\">";
    std::wstring wide(cp1251.size() + 1, L'\0');
    MultiByteToWideChar(1251, 0, cp1251.c_str(), -1, &wide[0], static_cast<int>(wide.size()));
    // One UTF-16 unit takes at most 3 bytes in UTF-8, so this buffer holds the result and its
    // terminating zero.
    std::string utf8(wide.size() * 3 + 1, '\0');
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, &utf8[0], static_cast<int>(utf8.size()), nullptr, nullptr);
    // n counts the terminating zero, which is cut off here; a failed conversion gives 0 and so an
    // empty string.
    utf8.resize(n > 0 ? n - 1 : 0);
    return utf8;
}

}  // namespace

// Puts a marker into the results, so that a later check can tell whether the program wrote them
// again. Reading back starts only after the last write, which also catches one write that changes
// another result.
void MarkResults(const Dorvel& app) {
    for (FieldId result : {EnergyField, ReactanceField, PlateCapacitanceField}) SetText(app.fields[result], kKept);
    for (FieldId result : {EnergyField, ReactanceField, PlateCapacitanceField}) {
        ASSERT_TEXT(Text(app, result), kKept) << "writing a marker into a result recomputed something";
    }
}

void ExpectResults(const Dorvel& app, const char* energy, const char* reactance, const char* plate) {
    EXPECT_TEXT(Text(app, EnergyField), energy);
    EXPECT_TEXT(Text(app, ReactanceField), reactance);
    EXPECT_TEXT(Text(app, PlateCapacitanceField), plate);
}

::testing::AssertionResult ShowsThePicture(const char* expression, const Capture& shot) {
    static int mismatches = 0;
    const Capture& expected = PlatePicture();
    if (expected.pixels.empty()) return ::testing::AssertionFailure() << "no picture to compare with";
    if (shot.width != expected.width || shot.height != expected.height) {
        return ::testing::AssertionFailure() << expression << " is " << shot.width << " by " << shot.height
                                             << ", the picture " << expected.width << " by " << expected.height;
    }
    size_t differing = 0, first = 0;
    // The box starts inside out, so the first differing pixel sets all four sides.
    int left = shot.width, top = shot.height, right = -1, bottom = -1;  // the box that holds them
    // Counting down leaves the lowest differing index in first: the topmost row's leftmost
    // differing pixel.
    for (size_t i = shot.pixels.size(); i-- > 0;) {
        if (shot.pixels[i] == expected.pixels[i]) continue;
        ++differing;
        first = i;
        // Pixels are stored row by row: with a width of 100, index 250 is x = 50, y = 2.
        const int x = static_cast<int>(i % shot.width), y = static_cast<int>(i / shot.width);
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    if (differing == 0) return ::testing::AssertionSuccess();
    // The counter lasts for the whole run, so a later mismatch does not overwrite an earlier
    // picture.
    const std::string path = ArtifactDirectory() + "\\picture-mismatch-" + std::to_string(++mismatches) + ".bmp";
    SaveBitmap(shot, path);
    char pixels[96];
    std::snprintf(pixels, sizeof pixels, "0x%06lX instead of 0x%06lX", static_cast<unsigned long>(shot.pixels[first]),
                  static_cast<unsigned long>(expected.pixels[first]));
    // The box is printed as width x height + left + top. Its right and bottom are inclusive, hence
    // the + 1: columns 3 to 7 are 5 wide.
    return ::testing::AssertionFailure() << expression << ": " << differing << " of " << shot.pixels.size()
                                         << " pixels differ from plate_picture.bmp, the first at ("
                                         << first % shot.width << ", " << first / shot.width << "): " << pixels
                                         << ", all inside " << right - left + 1 << "x" << bottom - top + 1 << "+"
                                         << left << "+" << top << "; saved as " << path;
}

::testing::AssertionResult SameText(const char* actualExpression, const char* expectedExpression,
                                    const std::string& actual, const std::string& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actualExpression << " is \"" << Readable(actual) << "\", expected \""
                                         << Readable(expected) << "\" (" << expectedExpression << ")";
}

}  // namespace e2e
