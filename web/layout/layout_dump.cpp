// Writes, as JSON on stdout, the window the shell builds: every control CreateFormControls creates
// (class, text, style, rectangle, bound field), the list's entries and default, the field table's
// labels and units, the caption and the drawing's rectangle. The page is generated from this, so
// it follows the program's own tables. Texts are the program's bytes, each written as \u00XX.
#include <cstdio>
#include <string>
#include <vector>

#include "controls.h"
#include "main_window.h"
#include "paint.h"
#include "varnitz/form.h"

namespace {

struct Control {
    std::string className;
    std::string text;
    bool hasText;
    DWORD style;
    int x, y, width, height;
    int id;
};

std::vector<Control> Controls;
std::vector<std::string> ListEntries;
std::string ListSelection;
RECT Picture = {};

std::string Json(const char* text) {
    if (text == nullptr) return "null";
    std::string out = "\"";
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        char escaped[8];
        if (*p < 0x20 || *p >= 0x7F || *p == '"' || *p == '\\') {
            std::snprintf(escaped, sizeof escaped, "\\u%04x", *p);
            out += escaped;
        } else {
            out += static_cast<char>(*p);
        }
    }
    return out + "\"";
}

}  // namespace

HWND CreateWindowExA(DWORD, const char* className, const char* text, DWORD style, int x, int y, int width,
                     int height, HWND, HMENU menu, HINSTANCE, void*) {
    Controls.push_back(Control{className, text ? text : "", text != nullptr, style, x, y, width, height,
                               static_cast<int>(reinterpret_cast<INT_PTR>(menu))});
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(Controls.size()));  // never null
}

LRESULT SendMessageA(HWND, UINT message, WPARAM, LPARAM lParam) {
    if (message == CB_INSERTSTRING) ListEntries.push_back(reinterpret_cast<const char*>(lParam));
    if (message == CB_SELECTSTRING) ListSelection = reinterpret_cast<const char*>(lParam);
    return 0;
}

BOOL BitBlt(HDC, int x, int y, int width, int height, HDC, int, int, DWORD) {
    Picture = RECT{x, y, x + width, y + height};
    return TRUE;
}

int main() {
    varnitz::CreateFormControls(nullptr, nullptr);
    varnitz::PaintPlatePicture(nullptr, nullptr);

#if defined(__GNUC__) && !defined(__clang__)
    const char* encoding = "windows-1251";  // the build's -fexec-charset
#else
    const char* encoding = "utf-8";
#endif
    std::printf("{\n  \"encoding\": \"%s\",\n  \"caption\": %s,\n", encoding, Json(varnitz::kMainWindowCaption).c_str());
    std::printf("  \"picture\": [%ld, %ld, %ld, %ld],\n", Picture.left, Picture.top, Picture.right - Picture.left,
                Picture.bottom - Picture.top);
    std::printf("  \"controls\": [\n");
    for (std::size_t i = 0; i < Controls.size(); ++i) {
        const Control& c = Controls[i];
        varnitz::FieldId field;
        const bool bound = varnitz::FieldOfControl(reinterpret_cast<HWND>(static_cast<uintptr_t>(i + 1)), &field);
        std::printf("    {\"class\": %s, \"text\": %s, \"style\": %lu, \"rect\": [%d, %d, %d, %d], \"id\": %d, \"field\": %d}%s\n",
                    Json(c.className.c_str()).c_str(), c.hasText ? Json(c.text.c_str()).c_str() : "null", c.style,
                    c.x, c.y, c.width, c.height, c.id, bound ? static_cast<int>(field) : -1,
                    i + 1 < Controls.size() ? "," : "");
    }
    std::printf("  ],\n  \"fields\": [\n");
    for (int i = 0; i < varnitz::kFieldCount; ++i) {
        const varnitz::FieldInfo& f = varnitz::kFieldTable[i];
        std::printf("    {\"id\": %d, \"label\": %s, \"unit\": %s}%s\n", static_cast<int>(f.id), Json(f.label).c_str(),
                    Json(f.unit).c_str(), i + 1 < varnitz::kFieldCount ? "," : "");
    }
    std::printf("  ],\n  \"list\": [");
    for (std::size_t i = 0; i < ListEntries.size(); ++i) {
        std::printf("%s%s", i ? ", " : "", Json(ListEntries[i].c_str()).c_str());
    }
    std::printf("],\n  \"listSelect\": %s\n}\n", Json(ListSelection.c_str()).c_str());
    return 0;
}
