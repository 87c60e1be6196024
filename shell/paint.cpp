#include "paint.h"

#include "varnitz/program_resources.h"
#include "varnitz/window_layout.h"

namespace varnitz {

void PaintPlatePicture(HWND window, HINSTANCE instance) {
    // No result is examined: a missing bitmap leaves whatever the copy of nothing gives.
    HBITMAP picture = LoadBitmapA(instance, MAKEINTRESOURCEA(VARNITZ_PLATE_PICTURE_ID));
    PAINTSTRUCT paint;
    HDC windowDc = BeginPaint(window, &paint);
    HDC memoryDc = CreateCompatibleDC(windowDc);
    SelectObject(memoryDc, picture);
    // The whole drawing every time; BeginPaint's clipping keeps it to the invalid part.
    BitBlt(windowDc, kPictureRect.x, kPictureRect.y, kPictureRect.width, kPictureRect.height, memoryDc, 0, 0, SRCCOPY);
    DeleteDC(memoryDc);  // releases the bitmap from the memory context, so it can be deleted
    EndPaint(window, &paint);
    DeleteObject(picture);
}

}  // namespace varnitz
