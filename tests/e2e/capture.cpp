// Pixels of the screen, and 24-bit bitmap files written and read for comparing them.
#include "dorvel.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace e2e {

// Takes the whole window with its frame. The pixels come from the screen, so whatever covers the
// window is in the shot too.
Capture CaptureWindow(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return CaptureScreen(r);
}

// x and y count from the client area's corner and are turned into screen coordinates for
// CaptureScreen.
Capture CaptureClient(HWND hwnd, int x, int y, int width, int height) {
    POINT origin{x, y};
    ClientToScreen(hwnd, &origin);
    return CaptureScreen({origin.x, origin.y, origin.x + width, origin.y + height});
}

// Copies a screen rectangle through a 32-bit bitmap in memory. An empty or inverted rectangle
// gives a capture without pixels.
Capture CaptureScreen(const RECT& r) {
    Capture capture;
    capture.width = r.right - r.left;
    capture.height = r.bottom - r.top;
    if (capture.width <= 0 || capture.height <= 0) return capture;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = capture.width;
    info.bmiHeader.biHeight = -capture.height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, capture.width, capture.height, screen, r.left, r.top, SRCCOPY);
    // GDI may still hold the copy in its batch; it must be carried out before the bitmap's memory
    // is read directly.
    GdiFlush();
    const DWORD* p = static_cast<const DWORD*>(bits);
    // Rows of 32-bit pixels need no filling up, so the whole bitmap is one run of width * height
    // values.
    capture.pixels.assign(p, p + static_cast<size_t>(capture.width) * capture.height);
    // The top byte carries no colour. Cleared, a pixel is 0x00RRGGBB, the form ReadBitmap builds,
    // and the two compare directly.
    for (DWORD& pixel : capture.pixels) pixel &= 0x00FFFFFF;
    // A bitmap still selected into a device context cannot be deleted, so the old one goes back
    // first.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return capture;
}

// Has pending paints done, then waits for the posted messages and for one sent message to be
// answered. A null window is skipped, so a closed list can be passed straight from DroppedList.
void DrawNow(const Dorvel& app, HWND hwnd) {
    if (!hwnd) return;
    RedrawWindow(hwnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    Sync(app);
    Send(hwnd, WM_NULL, 0, 0);
}

Capture CaptureSettled(const Dorvel& app, const RECT& screen) {
    DrawNow(app, app.main);
    DrawNow(app, DroppedList(app));
    return CaptureScreen(screen);
}

// Shoots the picture until it equals the reference or the hang limit is over. At least one shot is
// taken, and the last is returned either way for the caller to judge.
Capture PictureOnceShown(const Dorvel& app) {
    Capture shot;
    const DWORD started = GetTickCount();
    do {
        DrawNow(app, app.main);
        shot = PictureOnScreen(app);
        if (shot.pixels == PlatePicture().pixels) break;
    } while (GetTickCount() - started < HangLimitMs());
    return shot;
}

// A 24-bit bottom-up bitmap file, the plainest form every viewer reads.
bool SaveBitmap(const Capture& capture, const std::string& path) {
    // Rounds a row up to a multiple of 4 bytes, as the format demands: 5 pixels are 15 bytes,
    // stored as 16.
    const int rowBytes = (capture.width * 3 + 3) & ~3;
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = capture.width;
    header.biHeight = capture.height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(rowBytes) * capture.height;
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;  // "BM"
    file.bfOffBits = sizeof file + sizeof header;
    file.bfSize = file.bfOffBits + header.biSizeImage;
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    std::fwrite(&file, sizeof file, 1, out);
    std::fwrite(&header, sizeof header, 1, out);
    std::vector<unsigned char> row(static_cast<size_t>(rowBytes), 0);
    // A positive height in the header means that the bottom row comes first in the file.
    for (int y = capture.height - 1; y >= 0; --y) {
        for (int x = 0; x < capture.width; ++x) {
            const DWORD pixel = capture.At(x, y);
            // The file holds blue, green, red, the low byte of the pixel first.
            row[x * 3 + 0] = static_cast<unsigned char>(pixel);
            row[x * 3 + 1] = static_cast<unsigned char>(pixel >> 8);
            row[x * 3 + 2] = static_cast<unsigned char>(pixel >> 16);
        }
        std::fwrite(row.data(), 1, row.size(), out);
    }
    // Closing writes what is still buffered, so a full disk may show only here.
    return std::fclose(out) == 0;
}

// Reads uncompressed 24-bit files only. On failure *error is set, and the image may already be
// partly filled.
bool ReadBitmap(const std::string& path, Capture* image, std::string* error) {
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) {
        *error = "cannot open " + path;
        return false;
    }
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER header{};
    // The order matters: header fields are tested only once both headers were read, and the seek
    // goes to where the file says its pixels begin.
    bool ok = std::fread(&file, sizeof file, 1, in) == 1 && std::fread(&header, sizeof header, 1, in) == 1 &&
              file.bfType == 0x4D42 && header.biBitCount == 24 && header.biCompression == BI_RGB &&
              header.biWidth > 0 && header.biHeight != 0 && std::fseek(in, file.bfOffBits, SEEK_SET) == 0;
    if (ok) {
        // Rows are stored bottom up unless the height is negative, each filled up to 4 bytes.
        const bool bottomUp = header.biHeight > 0;
        image->width = header.biWidth;
        image->height = bottomUp ? header.biHeight : -header.biHeight;
        image->pixels.assign(static_cast<size_t>(image->width) * image->height, 0);
        std::vector<unsigned char> row(static_cast<size_t>((image->width * 3 + 3) & ~3));
        for (int i = 0; ok && i < image->height; ++i) {
            ok = std::fread(row.data(), 1, row.size(), in) == row.size();
            // In a bottom-up file of height 10, the first stored row is y = 9.
            const int y = bottomUp ? image->height - 1 - i : i;
            for (int x = 0; ok && x < image->width; ++x) {
                image->pixels[static_cast<size_t>(y) * image->width + x] =
                    (DWORD{row[x * 3 + 2]} << 16) | (DWORD{row[x * 3 + 1]} << 8) | row[x * 3];
            }
        }
    }
    std::fclose(in);
    if (!ok) *error = path + " is no complete 24-bit bitmap file";
    return ok;
}

Capture PictureOnScreen(const Dorvel& app) {
    return CaptureClient(app.main, kPictureX, kPictureY, kPictureWidth, kPictureHeight);
}

// The file is read at the first call only. A failure is reported once and leaves the picture
// empty, which ShowsThePicture answers with a failure of its own.
const Capture& PlatePicture() {
    static Capture picture;
    static bool read = false;
    if (!read) {
        read = true;
        std::string error;
        if (!ReadBitmap(VARNITZ_E2E_PLATE_PICTURE, &picture, &error)) {
            ADD_FAILURE() << error;
            picture = Capture();
        }
    }
    return picture;
}

}  // namespace e2e
