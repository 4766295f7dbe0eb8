#pragma once
// Desktop composition (Windows Vista and later) draws a window's frame itself
// and covers whatever the window paints into its caption. The roller draws
// there, so it has the system leave the frame to the window's own painting
// while it is hooked. dwmapi.dll is looked up at run time, in the system
// folder only: where it or its function is missing (older systems, Wine)
// nothing changes.
#include <windows.h>

namespace winroll::win32 {

// True: the system's own frame drawing, as before; false: the window's.
void SetSystemFrameDrawing(HWND window, bool systemDraws);

}  // namespace winroll::win32
