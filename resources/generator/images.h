// The binary resources of Dorvel.exe, each as the file that Dorvel.rc names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace varnitz::resgen {

// plate_picture.bmp: a 14-byte file header, then exactly the bytes of the BITMAP resource
// (which windres takes without the file header): a 40-byte BITMAPINFOHEADER for 240 x 250
// pixels of 24 bits, bottom-up, 180,000 bytes of pixels and two zero bytes, 180,042 in all.
std::vector<std::uint8_t> PlatePictureFile();

// plate_picture.svg: the same drawing, from the same shapes and colours, as SVG of the same size
// in pixel units, with the letters as stroked outlines; for the web page at any density.
std::string PlatePictureSvg();

// The icon's images, in the order of its directory and of Dorvel.exe's icon group: the side in
// pixels and the bits per pixel (4: 16 colours, 8: 256). One row a line: the release check of the
// exe (tests/release/check_pe.py) reads this table as well.
struct IconFormat {
    int side;
    int bits;
};
inline constexpr IconFormat kProgramIconFormats[] = {
    {16, 4},
    {32, 4},
    {48, 8},
};

// The bytes of one icon image: a BITMAPINFOHEADER, the colour table, then the colour rows and the
// mask rows, each row padded to 4 bytes.
constexpr std::uint32_t IconImageBytes(IconFormat f) {
    return std::uint32_t(40 + (4 << f.bits) + ((f.side * f.bits + 31) / 32 * 4 + (f.side + 31) / 32 * 4) * f.side);
}

// program_icon.ico: the icon directory and the images of kProgramIconFormats.
std::vector<std::uint8_t> ProgramIconFile();

// The web app's icons, from the 48-pixel image's design, each a 24-bit BMP named
// icon-<purpose>-<size>.bmp (purpose "any" or "maskable", as the web app manifest says it);
// the web page's maker turns them into PNGs.
struct AppIcon {
    std::string name;
    std::vector<std::uint8_t> bytes;
};
std::vector<AppIcon> AppIconFiles();

}  // namespace varnitz::resgen
