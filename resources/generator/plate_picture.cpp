// The capacitor drawing: a dielectric slab seen obliquely from above and the front left, the
// upper plate on it, and red dimensioning of the plate's sides a and b and the slab's
// thickness d. One list of shapes makes both forms: the bitmap the program shows, and the same
// drawing as SVG for the web page on screens denser than the bitmap.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "canvas.h"
#include "images.h"
#include "varnitz/program_resources.h"

namespace varnitz::resgen {
namespace {

constexpr int kWidth = VARNITZ_PLATE_PICTURE_WIDTH;  // the shell paints it at its own size
constexpr int kHeight = VARNITZ_PLATE_PICTURE_HEIGHT;
static_assert(kWidth * 3 % 4 == 0, "rows are stored without padding");
constexpr int kRowBytes = kWidth * 3;           // already a multiple of 4
constexpr int kTrailingZeros = 2;               // counted by biSizeImage, after the last row
constexpr std::int32_t kPixelsPerMetre = 2834;  // 72 dots per inch

// Corners of the slab's top face and of the plate: left, back, right, front.
constexpr Point kSlabLeft{13, 133}, kSlabBack{107, 50}, kSlabRight{235, 96}, kSlabFront{161, 208};
constexpr double kSlabThickness = 9;
constexpr Point kPlateLeft{37, 126}, kPlateBack{111, 58}, kPlateRight{217, 97}, kPlateFront{156, 184};
// The plate's grey, from its back corner to its front corner.
constexpr int kPlateBackLevel = 0xB3, kPlateFrontLevel = 0xAF;

// The cyan strip repeats the plate's front edges this far down on the slab, between these x.
constexpr double kStripTop = 12, kStripBottom = 17;
constexpr double kStripLeftX = 40, kStripRightX = 215;

constexpr double kExtensionGap = 3;      // from the corner to the start of an extension line
constexpr double kExtensionOverrun = 4;  // past the dimension line
constexpr double kRedLine = 1.2;
constexpr double kArrowLength = 6, kArrowHalfWidth = 2.5;

constexpr Rgb kSlabTopColour = Hex(0x487576);
constexpr Rgb kSlabLeftFaceColour = Hex(0x0A1010);
constexpr Rgb kSlabRightFaceColour = Hex(0x1D2F2F);
constexpr Rgb kStripColour = Hex(0x95C3C3);
constexpr Rgb kRed = Hex(0xFF0000);
constexpr Rgb kBlack = Hex(0x000000);

// Letters at their places, hand-hinted with smoothed edges for the bitmap (see Blend for the
// characters), and as outlines for the vector form: stroked paths in pixel units from the same
// top left corner.
const std::vector<std::string> kLetterA = {
    // clang-format off
    " +##+ ",
    "    :#",
    " .+###",
    "+#.  #",
    "#.   #",
    "#: .+#",
    ".##+ #",
};
const std::vector<std::string> kLetterB = {
    "#      ",
    "#      ",
    "#      ",
    "# :##+ ",
    "#+   +:",
    "#     #",
    "#     #",
    "#     #",
    "#+   +:",
    "# :##+ ",
};
const std::vector<std::string> kLetterD = {
    "      #",
    "      #",
    "      #",
    " +##: #",
    ":+   +#",
    "#     #",
    "#     #",
    "#     #",
    ":+   +#",
    " +##: #",
    // clang-format on
};

struct Letter {
    int left, top;
    const std::vector<std::string>* hinted;
    const char* outline;
};
const Letter kLetters[] = {
    {41, 69, &kLetterA,
     "M1.2 .6C2.8 .1 5.5 0 5.5 2.2V7M5.5 2.6H2.8C1.2 2.6 .5 3.6 .5 4.8S1.4 6.6 2.5 6.6 4.9 5.9 5.5 5"},
    {69, 183, &kLetterB, "M.5 0V10M.5 6.5A3 3 0 1 0 6.5 6.5A3 3 0 1 0 .5 6.5"},
    {190, 224, &kLetterD, "M6.5 0V10M6.5 6.5A3 3 0 1 0 .5 6.5A3 3 0 1 0 6.5 6.5"},
};
constexpr double kLetterStroke = 1.1;

// A filled shape of the drawing; shaded ones take the plate's grey ramp.
struct Shape {
    Polygon polygon;
    Rgb colour;
    bool plate_shaded;
};
using Shapes = std::vector<Shape>;

void Add(Shapes& shapes, Polygon polygon, Rgb colour) { shapes.push_back({std::move(polygon), colour, false}); }

Point Down(double dy) { return {0, dy}; }

double YOnLine(Point p, Point q, double x) { return p.y + (x - p.x) * (q.y - p.y) / (q.x - p.x); }

// Evenly lit, a shade lighter towards the back.
Rgb PlateShade(Point p) {
    const double t = (p.y - kPlateBack.y) / (kPlateFront.y - kPlateBack.y);
    const auto level = std::uint8_t(kPlateBackLevel - int((kPlateBackLevel - kPlateFrontLevel) * t + 0.5));
    return {level, level, level};
}

// Extension lines from both ends of an edge along `outward`, a dimension line between them
// `offset` out, with an arrowhead at each end on the extension lines.
void DimensionEdge(Shapes& shapes, Point from, Point to, Point outward, double offset) {
    const Point out = Unit(outward);
    for (Point corner : {from, to}) {
        Add(shapes, Stroke(corner + kExtensionGap * out, corner + (offset + kExtensionOverrun) * out, kRedLine), kRed);
    }
    const Point start = from + offset * out;
    const Point end = to + offset * out;
    Add(shapes, Stroke(start, end, kRedLine), kRed);
    Add(shapes, Arrowhead(start, start - end, kArrowLength, kArrowHalfWidth), kRed);
    Add(shapes, Arrowhead(end, end - start, kArrowLength, kArrowHalfWidth), kRed);
}

// The thickness at the front corner: two extension lines along the plate's side b from the
// top and bottom edges of the right front face, a vertical dimension line across them and
// arrowheads pointing inwards onto them from outside.
void DimensionThickness(Shapes& shapes) {
    const Point along = Unit(kPlateFront - kPlateLeft);
    const double line_x = 181, end_x = 187;
    const Point top_start = kSlabFront + Point{1, 0.5};  // on the face's top edge, by the corner
    const Point bottom_start = top_start + Down(kSlabThickness);
    for (Point start : {top_start, bottom_start}) {
        Add(shapes, Stroke(start, start + ((end_x - start.x) / along.x) * along, kRedLine), kRed);
    }
    const Point top_hit{line_x, top_start.y + (line_x - top_start.x) * along.y / along.x};
    const Point bottom_hit = top_hit + Down(kSlabThickness);
    const double overrun = kArrowLength + 3;
    Add(shapes, Stroke(top_hit - Down(overrun), bottom_hit + Down(overrun), kRedLine), kRed);
    Add(shapes, Arrowhead(top_hit, Down(1), kArrowLength, kArrowHalfWidth), kRed);
    Add(shapes, Arrowhead(bottom_hit, Down(-1), kArrowLength, kArrowHalfWidth), kRed);
}

// Everything but the letters, on the black background, in painting order.
Shapes DrawingShapes() {
    Shapes shapes;
    const Point depth = Down(kSlabThickness);
    Add(shapes, {kSlabLeft, kSlabFront, kSlabFront + depth, kSlabLeft + depth}, kSlabLeftFaceColour);
    Add(shapes, {kSlabFront, kSlabRight, kSlabRight + depth, kSlabFront + depth}, kSlabRightFaceColour);
    Add(shapes, {kSlabLeft, kSlabBack, kSlabRight, kSlabFront}, kSlabTopColour);

    const Point strip_left{kStripLeftX, YOnLine(kPlateLeft, kPlateFront, kStripLeftX)};
    const Point strip_right{kStripRightX, YOnLine(kPlateFront, kPlateRight, kStripRightX)};
    Add(shapes,
        {strip_left + Down(kStripTop), kPlateFront + Down(kStripTop), strip_right + Down(kStripTop),
         strip_right + Down(kStripBottom), kPlateFront + Down(kStripBottom), strip_left + Down(kStripBottom)},
        kStripColour);

    shapes.push_back({{kPlateLeft, kPlateBack, kPlateRight, kPlateFront}, {}, true});
    Add(shapes, Stroke(kPlateLeft, kPlateFront, 1), kBlack);
    Add(shapes, Stroke(kPlateFront, kPlateRight, 1), kBlack);

    const Point side_a = kPlateBack - kPlateLeft;
    const Point side_b = kPlateFront - kPlateLeft;
    DimensionEdge(shapes, kPlateLeft, kPlateBack, -1 * side_b, 30);
    DimensionEdge(shapes, kPlateLeft, kPlateFront, -1 * side_a, 34);  // clear of the slab's left face
    DimensionThickness(shapes);
    return shapes;
}

Canvas::Image Draw() {
    Canvas canvas(kWidth, kHeight, kBlack);
    for (const Shape& shape : DrawingShapes()) {
        if (shape.plate_shaded) {
            canvas.Fill(shape.polygon, PlateShade);
        } else {
            canvas.Fill(shape.polygon, shape.colour);
        }
    }
    Canvas::Image image = canvas.Resolve();
    for (const Letter& letter : kLetters) Blend(image, letter.left, letter.top, *letter.hinted, kRed);
    return image;
}

// A coordinate with at most two decimals and no trailing zeros.
std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    std::string out = text;
    while (out.back() == '0') out.pop_back();
    if (out.back() == '.') out.pop_back();
    if (out == "-0") out = "0";
    return out;
}

std::string Colour(Rgb c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
    return text;
}

// SVG's coordinates run along pixel edges; a Point is a pixel's centre.
std::string PathOf(const Polygon& polygon) {
    std::string d;
    for (const Point& p : polygon) d += (d.empty() ? "M" : "L") + Number(p.x + 0.5) + " " + Number(p.y + 0.5);
    return d + "Z";
}

}  // namespace

std::string PlatePictureSvg() {
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(kWidth) + "\" height=\"" +
                      std::to_string(kHeight) + "\" viewBox=\"0 0 " + std::to_string(kWidth) + " " +
                      std::to_string(kHeight) + "\">\n";
    svg += "<linearGradient id=\"plate\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"" + Number(kPlateBack.y + 0.5) +
           "\" x2=\"0\" y2=\"" + Number(kPlateFront.y + 0.5) + "\"><stop stop-color=\"" +
           Colour({kPlateBackLevel, kPlateBackLevel, kPlateBackLevel}) + "\"/><stop offset=\"1\" stop-color=\"" +
           Colour({kPlateFrontLevel, kPlateFrontLevel, kPlateFrontLevel}) + "\"/></linearGradient>\n";
    svg += "<rect width=\"" + std::to_string(kWidth) + "\" height=\"" + std::to_string(kHeight) + "\" fill=\"" +
           Colour(kBlack) + "\"/>\n";
    for (const Shape& shape : DrawingShapes()) {
        svg += "<path fill=\"" + (shape.plate_shaded ? std::string("url(#plate)") : Colour(shape.colour)) + "\" d=\"" +
               PathOf(shape.polygon) + "\"/>\n";
    }
    svg += "<g fill=\"none\" stroke=\"" + Colour(kRed) + "\" stroke-width=\"" + Number(kLetterStroke) + "\">\n";
    for (const Letter& letter : kLetters) {
        svg += "<path transform=\"translate(" + std::to_string(letter.left) + " " + std::to_string(letter.top) +
               ")\" d=\"" + letter.outline + "\"/>\n";
    }
    return svg + "</g>\n</svg>\n";
}

std::vector<std::uint8_t> PlatePictureFile() {
    constexpr std::uint32_t kFileHeader = 14, kInfoHeader = 40;
    constexpr std::uint32_t kImageBytes = kRowBytes * kHeight + kTrailingZeros;
    Bytes out;
    out.U8('B');
    out.U8('M');
    out.U32(kFileHeader + kInfoHeader + kImageBytes);
    out.U32(0);
    out.U32(kFileHeader + kInfoHeader);  // offset of the pixels

    out.U32(kInfoHeader);
    out.I32(kWidth);
    out.I32(kHeight);  // positive: bottom-up
    out.U16(1);        // planes
    out.U16(24);       // bits per pixel
    out.U32(0);        // BI_RGB
    out.U32(kImageBytes);
    out.I32(kPixelsPerMetre);
    out.I32(kPixelsPerMetre);
    out.U32(0);  // colours used
    out.U32(0);  // colours important

    Canvas::Image image = Draw();
    for (int y = kHeight - 1; y >= 0; --y) {
        for (int x = 0; x < kWidth; ++x) {
            const Rgb p = image.At(x, y);
            out.U8(p.b);
            out.U8(p.g);
            out.U8(p.r);
        }
    }
    for (int i = 0; i < kTrailingZeros; ++i) out.U8(0);
    return out.data;
}

}  // namespace varnitz::resgen
