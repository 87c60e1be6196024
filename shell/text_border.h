// Where the program's texts cross to Windows and back. The program's texts are Windows-1251
// bytes. Where the system's code page for non-Unicode programs is 1251, they go to the ANSI
// functions as they are, as they always have. On any other code page those functions would read
// them in that code page and show nonsense, so there the controls are Unicode windows and every
// text is converted here, both ways, by the system's own 1251 table; what a field shows that 1251
// lacks is read as FieldAccess promises (form.h): one "?" a character, never a look-alike. Nothing
// above this module knows which way was taken.
#pragma once

#include <windows.h>

namespace varnitz {

// Chooses the way once, before the first window is made.
void ChooseTextWay();

// The controls and their texts, each the ANSI function where the code page is 1251 and its
// Unicode twin with a conversion elsewhere.
HWND CreateControl(const char* className, const char* text, DWORD style, int x, int y, int width, int height,
                   HWND parent, int id, HINSTANCE instance);
// A message whose lParam is a text: CB_INSERTSTRING, CB_SELECTSTRING.
LRESULT SendTextMessage(HWND control, UINT message, WPARAM wParam, const char* text);
// A live window's text, in 1251 bytes. Not to be confused with ControlText of the window's table,
// the fixed text a control is made with.
int WindowTextLength(HWND window);
// At most capacity - 1 bytes of the text, then a NUL.
void ReadWindowText(HWND window, char* buffer, int capacity);
void WriteWindowText(HWND window, const char* text);

// Replaces a control's window procedure and returns the one it had; CallControlProc calls that one.
WNDPROC SubclassControl(HWND control, WNDPROC procedure);
LRESULT CallControlProc(WNDPROC procedure, HWND control, UINT message, WPARAM wParam, LPARAM lParam);

// The font the controls are given: none where the code page is 1251, so that they draw with the
// system font as they always have; elsewhere the system font asked for with its Cyrillic letters,
// which a Western system font lacks, or, where the system gives its Western one all the same, any
// face of that size that has them. Made with the controls, deleted after they are gone.
HFONT CreateControlFont();
void DeleteControlFont(HFONT font);

// The message loop's ends, in the controls' form, so that a typed letter reaches a Unicode
// control whole rather than through the ANSI code page.
BOOL NextMessage(MSG* message);
void DispatchNextMessage(const MSG* message);

}  // namespace varnitz
