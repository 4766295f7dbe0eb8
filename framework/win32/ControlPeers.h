#pragma once
// Windows of the standard controls (labels, edits, memos, buttons) and the
// creation of a whole tree of child windows.
//
// Thread contract: main thread only.
#include <windows.h>

#include "framework/Controls.h"
#include "framework/win32/FontCache.h"

namespace vcl::win32 {

// Gives every child of `parent`, recursively, its window and peer. Siblings
// are created in ControlsInZOrder order, which is the dialog tab order.
void CreateChildWindows(TWinControl& parent, HWND parentWindow, FontCache& fonts);

}  // namespace vcl::win32
