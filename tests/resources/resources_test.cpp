// The committed resources: that the generator makes them again byte for byte, their layouts,
// and what they show at known places.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "images.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The build supplies the folder as a macro, and callers put "/" and the file name after it.
const std::string kResources = VARNITZ_RESOURCES_DIR;

// A file that cannot be opened gives an empty vector, not an error, so the callers' checks on size
// or emptiness also catch a missing file. The stream-buffer iterators take each byte as it is,
// without skipping white space.
Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Little-endian; the shift binds tighter than the |. Nothing checks the range, so at + 1 must lie
// inside b.
unsigned U16(const Bytes& b, std::size_t at) { return unsigned(b[at] | b[at + 1] << 8); }
// Low half first: the bytes 58 BF 02 00 give 0xBF58 | 2 << 16 = 180056.
std::uint32_t U32(const Bytes& b, std::size_t at) { return U16(b, at) | std::uint32_t(U16(b, at + 2)) << 16; }
// For the signed header fields, such as a bitmap's height, whose sign tells bottom-up (positive)
// from top-down rows.
std::int32_t I32(const Bytes& b, std::size_t at) { return std::int32_t(U32(b, at)); }

// ---- Generator ----------------------------------------------------------------------------

TEST(Generator, WritesTheCommittedFilesAgain) {
    // A writable array, because mkdtemp puts the folder's real name over the six X's in place.
    char folder[] = "/tmp/varnitz_resources_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    // The quotes let the generator's path contain blanks; the folder is its only argument.
    const std::string command = std::string("\"") + VARNITZ_RESOURCE_GENERATOR + "\" " + folder;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (const char* name : {"plate_picture.bmp", "program_icon.ico", "plate_picture.svg"}) {
        SCOPED_TRACE(name);
        const Bytes made = ReadFile(std::string(folder) + "/" + name);
        const Bytes committed = ReadFile(kResources + "/" + name);
        // Without this, a file missing on both sides would read as two empty vectors and compare
        // equal.
        EXPECT_FALSE(committed.empty());
        // Compared inside EXPECT_TRUE, so that a failure shows the hint and not the contents of
        // both vectors.
        EXPECT_TRUE(made == committed) << "regenerate the files in resources/ (see generator/main.cpp)";
        // rmdir below removes only an empty folder, so each file has to go first.
        std::remove((std::string(folder) + "/" + name).c_str());
    }
    rmdir(folder);
}

// ---- Plate picture ------------------------------------------------------------------------

class PlatePicture : public ::testing::Test {
protected:
    static constexpr int kFileHeader = 14;
    static constexpr int kWidth = 240, kHeight = 250;

    struct Rgb {
        int r, g, b;
    };
    // (x, y) from the top left; the rows are stored bottom-up.
    Rgb At(int x, int y) const {
        // The pixels start after 14 + 40 bytes of headers. A row is 240 * 3 = 720 bytes, already a
        // multiple of four, so it has no padding. The top left pixel (0, 0) is in the last stored
        // row, at 54 + 249 * 720 = 179334; the bottom left one is at 54.
        const std::size_t at = kFileHeader + 40 + std::size_t(kHeight - 1 - y) * kWidth * 3 + std::size_t(x) * 3;
        // A 24-bit pixel is stored blue, green, red.
        return {file[at + 2], file[at + 1], file[at]};
    }
    // Packed as 0xRRGGBB, the form in which the tests write their colours.
    std::uint32_t Hex(int x, int y) const {
        const Rgb p = At(x, y);
        return std::uint32_t(p.r << 16 | p.g << 8 | p.b);
    }
    // Both corners are included: (41, 69) to (46, 75) is 6 by 7 = 42 pixels. Smoothed edge pixels
    // differ from 0xFF0000 and are not counted.
    int PureRedIn(int left, int top, int right, int bottom) const {
        int count = 0;
        for (int y = top; y <= bottom; ++y) {
            for (int x = left; x <= right; ++x) count += Hex(x, y) == 0xFF0000;
        }
        return count;
    }

    // gtest makes a new fixture for every test, so each one reads the file afresh.
    Bytes file = ReadFile(kResources + "/plate_picture.bmp");
};

TEST_F(PlatePicture, FileHeaderThenTheBitmapResource) {
    // 180042 is 40 bytes of header, 250 * 720 = 180000 of pixels and the two zero bytes. An
    // ASSERT, because the reads below index the file without a range check.
    ASSERT_EQ(file.size(), 14u + 180042u);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(U32(file, 2), 180056u);  // file size
    EXPECT_EQ(U32(file, 10), 54u);     // offset of the pixels
    // What windres keeps: the BITMAPINFOHEADER ...
    EXPECT_EQ(U32(file, 14), 40u);
    EXPECT_EQ(I32(file, 18), 240);
    EXPECT_EQ(I32(file, 22), 250);  // bottom-up
    EXPECT_EQ(U16(file, 26), 1u);
    EXPECT_EQ(U16(file, 28), 24u);
    EXPECT_EQ(U32(file, 30), 0u);  // BI_RGB
    // The image size in the header counts the two trailing zero bytes too: 180000 + 2.
    EXPECT_EQ(U32(file, 34), 180002u);
    // Pixels per metre, across and then down: 2834 * 0.0254 is about 72 per inch.
    EXPECT_EQ(I32(file, 38), 2834);
    EXPECT_EQ(I32(file, 42), 2834);
    EXPECT_EQ(U32(file, 46), 0u);
    EXPECT_EQ(U32(file, 50), 0u);
    // ... 250 rows of 720 bytes and two zero bytes.
    EXPECT_EQ(file[file.size() - 2], 0);
    EXPECT_EQ(file[file.size() - 1], 0);
}

TEST_F(PlatePicture, BackgroundIsBlack) {
    // The first element is spelled std::pair so that the list's type can be deduced; the others
    // are bare braces.
    for (auto [x, y] : {std::pair{0, 0}, {239, 0}, {0, 249}, {239, 249}, {120, 20}, {20, 230}, {230, 180}}) {
        EXPECT_EQ(Hex(x, y), 0x000000u) << x << "," << y;
    }
    int black = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) black += Hex(x, y) == 0;
    }
    // Of 60000 pixels, more than 36000 and fewer than 39600 must be pure black. The range leaves
    // room for small changes to the drawing but not for a lost or doubled part.
    const double share = double(black) / (kWidth * kHeight);
    EXPECT_GT(share, 0.60);
    EXPECT_LT(share, 0.66);
}

TEST_F(PlatePicture, SlabFaces) {
    // The three samples of the top must match exactly, so the face has to be one flat colour from
    // corner to corner.
    EXPECT_EQ(Hex(25, 133), 0x487576u);   // top, by the left corner
    EXPECT_EQ(Hex(226, 97), 0x487576u);   // top, by the right corner
    EXPECT_EQ(Hex(107, 52), 0x487576u);   // top, by the back corner
    EXPECT_EQ(Hex(80, 172), 0x0A1010u);   // left front face
    EXPECT_EQ(Hex(200, 154), 0x1D2F2Fu);  // right front face
    EXPECT_EQ(Hex(161, 222), 0x000000u);  // below the front corner
}

TEST_F(PlatePicture, PlateIsEvenlyLitGrey) {
    for (auto [x, y] : {std::pair{127, 121}, {111, 62}, {42, 126}, {212, 98}, {156, 180}}) {
        const Rgb p = At(x, y);
        // The three channels must be equal, but the level may vary from 175 to 179.
        EXPECT_TRUE(p.r == p.g && p.g == p.b && p.r >= 0xAF && p.r <= 0xB3)
            << x << "," << y << ": " << std::hex << Hex(x, y);
    }
    // The dark line along its front edges.
    for (auto [x, y] : {std::pair{96, 155}, {186, 141}}) {
        EXPECT_LT(At(x, y).r, 0x40) << x << "," << y;
    }
}

TEST_F(PlatePicture, CyanStripAlongThePlateFront) {
    for (auto [x, y] : {std::pair{45, 144}, {100, 171}, {156, 198}, {190, 150}, {213, 117}}) {
        EXPECT_EQ(Hex(x, y), 0x95C3C3u) << x << "," << y;
    }
}

TEST_F(PlatePicture, RedLettersAndDimensions) {
    // Only a lower bound, at least 12 of the box's 42 pixels, as the strokes' smoothed edges are
    // not pure red.
    EXPECT_GE(PureRedIn(41, 69, 46, 75), 12);    // a
    EXPECT_GE(PureRedIn(69, 183, 75, 192), 14);  // b
    EXPECT_GE(PureRedIn(190, 224, 196, 233), 14);
    // Nothing red outside the dimensioning: the letters' neighbourhoods are otherwise black.
    EXPECT_EQ(PureRedIn(41, 60, 46, 66), 0);
    EXPECT_EQ(PureRedIn(60, 196, 80, 210), 0);
    // Dimension lines: a between (10, 113) and (84, 45), b below the slab, d at x 181.
    EXPECT_GT(At(47, 79).r, 0xC0);
    EXPECT_GT(At(74, 179).r, 0xC0);
    EXPECT_EQ(Hex(181, 214), 0xFF0000u);
    EXPECT_EQ(Hex(181, 232), 0xFF0000u);
    // Edges smoothed: dark reds, no green or blue on black.
    int dark_reds = 0;
    for (int y = 60; y < 120; ++y) {
        for (int x = 0; x < 100; ++x) {
            const Rgb p = At(x, y);
            // Counts only reds blended with black; a line drawn without smoothing would leave the
            // count near zero.
            dark_reds += p.r > 0 && p.r < 0xC0 && p.g == 0 && p.b == 0;
        }
    }
    EXPECT_GT(dark_reds, 20);
}

// ---- Program icon -------------------------------------------------------------------------

class ProgramIcon : public ::testing::Test {
protected:
    // Both vectors run row by row from the top left, so pixel (x, y) is at y * size + x. A pixel
    // marked clear is transparent, whatever its colour.
    struct Image {
        int size, bits;
        std::vector<std::uint32_t> rgb;
        std::vector<bool> clear;
        std::uint32_t Rgb(int x, int y) const { return rgb[std::size_t(y * size + x)]; }
        bool Clear(int x, int y) const { return clear[std::size_t(y * size + x)]; }
    };

    // The k-th image, decoded from its icon-image layout.
    Image Decode(int k) const {
        // Directory entries are 16 bytes each after a 6-byte header, and an entry's last four
        // bytes hold the image's offset: for k = 1 that field is at 34.
        const std::size_t at = U32(file, 6 + 16 * std::size_t(k) + 12);
        // The side comes from the width, since the height field counts the mask rows as well.
        Image image{I32(file, at + 4), int(U16(file, at + 14)), {}, {}};
        const int n = image.size;
        const std::size_t palette = at + 40;
        // The palette is taken as full, 2^bits entries of four bytes: 64 bytes at 4 bits, 1024 at
        // 8.
        const std::size_t colour_rows = palette + (std::size_t(4) << image.bits);
        // Rows are padded to whole 32-bit words: 16 pixels at 4 bits take 8 bytes. The one-bit
        // mask rows follow the same rule, so 48 pixels take 8 bytes, not 6.
        const std::size_t colour_row = std::size_t((n * image.bits + 31) / 32 * 4);
        const std::size_t mask_rows = colour_rows + colour_row * std::size_t(n);
        const std::size_t mask_row = std::size_t((n + 31) / 32 * 4);
        for (int y = 0; y < n; ++y) {
            // Colour and mask rows are both stored bottom-up; reading them from the last one fills
            // the vectors top-down.
            const std::size_t row = std::size_t(n - 1 - y);
            for (int x = 0; x < n; ++x) {
                const std::uint8_t byte = file[colour_rows + row * colour_row + std::size_t(x * image.bits / 8)];
                // Handles 8 and 4 bits only. At 4 bits two pixels share a byte, the left one in
                // the high half: x = 5 is the low half of byte 2.
                const int index = image.bits == 8 ? byte : (x % 2 == 0 ? byte >> 4 : byte & 15);
                const std::size_t entry = palette + std::size_t(index) * 4;
                image.rgb.push_back(std::uint32_t(file[entry + 2] << 16 | file[entry + 1] << 8 | file[entry]));
                // The leftmost pixel is the highest bit: x = 10 is bit 0x20 of the row's byte 1. A
                // set bit means transparent.
                image.clear.push_back(file[mask_rows + row * mask_row + std::size_t(x / 8)] & (0x80 >> (x % 8)));
            }
        }
        return image;
    }

    Bytes file = ReadFile(kResources + "/program_icon.ico");
};

// The generator's table of formats against the committed file's directory and headers.
TEST_F(ProgramIcon, DirectoryOfItsImages) {
    // The table comes from the generator's own header, so changing a format without regenerating
    // the icon fails here.
    const auto& formats = varnitz::resgen::kProgramIconFormats;
    const std::size_t count = std::size(formats);
    // The first image follows the directory directly; with three formats that is at 6 + 48 = 54.
    std::uint32_t offset = std::uint32_t(6 + 16 * count);
    std::size_t size = offset;
    for (const auto& format : formats) size += varnitz::resgen::IconImageBytes(format);
    ASSERT_EQ(file.size(), size);
    EXPECT_EQ(U16(file, 0), 0u);
    EXPECT_EQ(U16(file, 2), 1u);
    EXPECT_EQ(U16(file, 4), count);
    for (std::size_t k = 0; k < count; ++k) {
        SCOPED_TRACE(k);
        const unsigned side = unsigned(formats[k].side), bits = unsigned(formats[k].bits);
        const std::uint32_t bytes = varnitz::resgen::IconImageBytes(formats[k]);
        const std::size_t e = 6 + 16 * k;
        EXPECT_EQ(file[e], side);
        EXPECT_EQ(file[e + 1], side);
        // The field is one byte and cannot hold 256.
        EXPECT_EQ(file[e + 2], bits == 4 ? 16u : 0u);  // colour count; 0 for 256
        EXPECT_EQ(file[e + 3], 0);
        EXPECT_EQ(U16(file, e + 4), 1u);
        EXPECT_EQ(U16(file, e + 6), bits);
        EXPECT_EQ(U32(file, e + 8), bytes);
        EXPECT_EQ(U32(file, e + 12), offset);
        // BITMAPINFOHEADER with the height counting colour rows and mask rows.
        EXPECT_EQ(U32(file, offset), 40u);
        EXPECT_EQ(I32(file, offset + 4), int(side));
        EXPECT_EQ(I32(file, offset + 8), int(2 * side));
        EXPECT_EQ(U16(file, offset + 12), 1u);
        EXPECT_EQ(U16(file, offset + 14), bits);
        EXPECT_EQ(U32(file, offset + 16), 0u);
        // The next image must begin where this one ends, so the images lie in the table's order
        // without gaps.
        offset += bytes;
    }
}

TEST_F(ProgramIcon, SmallImageIsTheSymbolAlone) {
    const Image icon = Decode(0);
    // The lead row: edge clear, lead, solid plate, gap, hollow plate with its clear inside, lead.
    std::string row;
    // One character per pixel, so a failure shows the whole row at once.
    for (int x = 0; x < 16; ++x) row += icon.Clear(x, 7) ? '.' : '#';
    EXPECT_EQ(row, ".######..#.####.");
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            if (!icon.Clear(x, y)) {
                EXPECT_EQ(icon.Rgb(x, y), 0x000000u) << x << "," << y;
            }
        }
    }
    // Plates 11 pixels high, leads 3.
    int plate = 0, lead = 0;
    for (int y = 0; y < 16; ++y) {
        // Column 5 runs through the solid plate and column 2 through the left lead, as the row
        // above shows.
        plate += !icon.Clear(5, y);
        lead += !icon.Clear(2, y);
    }
    EXPECT_EQ(plate, 11);
    EXPECT_EQ(lead, 3);
}

TEST_F(ProgramIcon, MediumImageIsTheCan) {
    const Image icon = Decode(1);
    EXPECT_TRUE(icon.Clear(0, 0) && icon.Clear(31, 0) && icon.Clear(2, 20) && icon.Clear(15, 5));
    EXPECT_EQ(icon.Rgb(8, 29), 0x808080u);   // can
    EXPECT_EQ(icon.Rgb(11, 6), 0xC0C0C0u);   // terminal
    EXPECT_EQ(icon.Rgb(11, 2), 0x808080u);   // its cap
    EXPECT_EQ(icon.Rgb(15, 15), 0x000000u);  // circle
    EXPECT_EQ(icon.Rgb(13, 22), 0x000000u);  // plate
    // Only that the middle is filled; its colour is left open.
    EXPECT_FALSE(icon.Clear(15, 22));
}

TEST_F(ProgramIcon, LargeImageIsTheCan) {
    const Image icon = Decode(2);
    EXPECT_TRUE(icon.Clear(0, 0) && icon.Clear(47, 0) && icon.Clear(4, 30) && icon.Clear(23, 8));
    // The can: 30 by 33 pixels at the bottom.
    int width = 0, height = 0;
    // Row 45 and column 10 have to miss everything drawn on the can, because a pixel of another
    // colour would lower the count.
    for (int x = 0; x < 48; ++x) width += icon.Rgb(x, 45) == 0x707070u;
    for (int y = 0; y < 48; ++y) height += icon.Rgb(10, y) == 0x707070u;
    EXPECT_EQ(width, 30);
    EXPECT_EQ(height, 33);
    EXPECT_EQ(icon.Rgb(16, 10), 0xC0C0C0u);  // terminals
    EXPECT_EQ(icon.Rgb(31, 10), 0xC0C0C0u);
    EXPECT_EQ(icon.Rgb(16, 4), 0x8C8C8Cu);   // caps
    EXPECT_EQ(icon.Rgb(23, 21), 0x000033u);  // circle
    EXPECT_EQ(icon.Rgb(20, 31), 0x000033u);  // plates
    EXPECT_EQ(icon.Rgb(27, 31), 0x000033u);
    EXPECT_EQ(icon.Rgb(23, 31), 0x707070u);  // between them
}

// ---- Manifest -----------------------------------------------------------------------------

TEST(Manifest, FourteenCrLfLinesOfAscii) {
    const Bytes file = ReadFile(kResources + "/Dorvel.manifest");
    ASSERT_EQ(file.size(), 622u);
    const std::string text(file.begin(), file.end());
    // Bytes from 0x80 up fail whether char is signed (negative) or unsigned (too large). CR and LF
    // pass; a tab does not.
    EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x0A && c < 0x7F; }));
    // rfind with position 0 tries the very start only, so this is a prefix test.
    EXPECT_EQ(text.rfind("<assembly ", 0), 0u);  // no BOM, no XML declaration
    std::vector<std::string> lines;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find("\r\n", start);
        // At the last line end is npos, and substr cuts the oversized length at the end of the
        // text. Thirteen line breaks make fourteen lines; a CR LF at the end of the file would
        // count as one more, empty line.
        lines.push_back(text.substr(start, end - start));
        // Has to come before the step below: npos + 2 would wrap round to 1 and the loop would
        // start over.
        if (end == std::string::npos) break;
        start = end + 2;
    }
    ASSERT_EQ(lines.size(), 14u);
    // Each element two blanks deeper than its parent.
    int depth = 0;
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        // The split is at CR LF pairs only, so a lone CR or LF would still be inside a line.
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
        const std::size_t indent = line.find('<');
        const bool closing = line.compare(indent, 2, "</") == 0;
        // A closing tag stands at its opening tag's indent, so the depth drops before the
        // comparison; an opening tag raises it only afterwards.
        if (closing) --depth;
        EXPECT_EQ(indent, std::size_t(2 * depth));
        // An element opened and closed on one line contains "</" and leaves the depth alone. One
        // ending in "/>" would count as left open.
        if (!closing && line.find("</") == std::string::npos) ++depth;
    }
    EXPECT_EQ(depth, 0);
}

TEST(Manifest, ElementsAndAttributes) {
    const Bytes file = ReadFile(kResources + "/Dorvel.manifest");
    const std::string text(file.begin(), file.end());
    const char* in_order[] = {
        R"(<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">)",
        R"(<trustInfo xmlns="urn:schemas-microsoft-com:asm.v3">)",
        "<security>",
        "<requestedPrivileges>",
        R"(<requestedExecutionLevel level="asInvoker" uiAccess="false"></requestedExecutionLevel>)",
        "<dependency>",
        "<dependentAssembly>",
        R"(<assemblyIdentity type="win32" name="Microsoft.Windows.Common-Controls" version="6.0.0.0" )"
        R"(processorArchitecture="x86" publicKeyToken="6595b64144ccf1df" language="*"></assemblyIdentity>)",
        "</assembly>",
    };
    std::size_t at = 0;
    for (const char* piece : in_order) {
        // Each search starts at the previous hit, which is what enforces the order.
        const std::size_t found = text.find(piece, at);
        EXPECT_NE(found, std::string::npos) << piece;
        // After a miss the position stays, so the later pieces are still looked for and reported
        // on their own.
        if (found != std::string::npos) at = found;
    }
}

}  // namespace
