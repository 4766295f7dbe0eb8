#pragma once
// Windows of the container controls: page controls (a tab control whose
// sheets are its child windows), tab sheets and panels.
//
// Thread contract: main thread only.
#include <windows.h>

#include <memory>

#include "framework/Controls.h"
#include "framework/win32/WindowPeer.h"

namespace vcl::win32 {

// The peer and window of a container control; a container of another kind
// than page control or tab sheet gets a panel window.
std::unique_ptr<WindowPeer> MakeContainerPeer(TWinControl& control, HWND parent, HFONT font);

// Ctrl+Tab and Ctrl+Shift+Tab switch the pages of the page control that
// holds the focus. True when the message was used.
bool HandlePageKey(const MSG& message);

}  // namespace vcl::win32
