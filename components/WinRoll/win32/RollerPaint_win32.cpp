// Drawing of the roll button, of the frame around it and of the rolled
// strip's bottom edge, all through the owner's whole-window DC (window
// coordinates).
#include <windows.h>

#include <array>

#include "components/WinRoll/WinRoll.h"
#include "components/WinRoll/win32/OwnerWindow.h"
#include "framework/win32/WinHandles.h"

namespace winroll {
namespace {

using vcl::win32::MemoryDC;
using vcl::win32::SelectedObject;
using vcl::win32::UniqueBitmap;
using vcl::win32::UniquePen;
using vcl::win32::UniqueRegion;
using vcl::win32::WindowDC;

using win32::AsWindow;
using win32::WindowRectOf;

enum class Ink { Black, White, Shadow };

std::array<POINT, 3> Points(const std::array<vcl::TPoint, 3>& from) {
    return {{{from[0].X, from[0].Y}, {from[1].X, from[1].Y}, {from[2].X, from[2].Y}}};
}

// One arrow of the glyph into the button's memory DC.
void DrawArrow(HDC mem, const ArrowOutline& arrow, Ink ink) {
    UniquePen shadowPen(ink == Ink::Shadow ? CreatePen(PS_SOLID, 0, GetSysColor(COLOR_BTNSHADOW)) : nullptr);
    HGDIOBJ pen = ink == Ink::Black   ? GetStockObject(BLACK_PEN)
                  : ink == Ink::White ? GetStockObject(WHITE_PEN)
                                      : shadowPen.Get();
    HGDIOBJ brush = ink == Ink::Black   ? GetStockObject(BLACK_BRUSH)
                    : ink == Ink::White ? GetStockObject(WHITE_BRUSH)
                                        : GetStockObject(DKGRAY_BRUSH);
    if (!pen) return;
    // Declared after the pen: selected back out before it is deleted.
    SelectedObject usePen(mem, pen);
    SelectedObject useBrush(mem, brush);
    for (const auto& line : arrow.lines) {
        auto points = Points(line);
        if (arrow.filled)
            Polygon(mem, points.data(), 3);
        else
            Polyline(mem, points.data(), 3);
    }
}

}  // namespace

void TWinRoller::PaintButton() {
    PaintButtonAfter([] {});
}

// Where the previous procedure paints the caption over the button (a new
// title; an activation where the system ignores lParam -1), the button shows
// the caption from that painting until the BitBlt here, which follows as
// soon as that procedure returns: the rest of its caption painting and one
// BitBlt of the button's size, well under a millisecond. Drawn straight to
// the screen (no desktop composition: Windows 7 basic and classic) that is
// far below one display refresh. With composition (always on from Windows 8)
// the system shows the frame as it stands at each refresh, so the covered
// button is seen, for one refresh (17 ms at 60 Hz), only when a refresh falls
// into that time.
void TWinRoller::PaintButtonAfter(const std::function<void()>& meanwhile) {
    const vcl::TForm& form = OwnerForm();
    if (form.BorderStyle == vcl::TBorderStyle::bsNone) return meanwhile();
    HWND window = AsWindow(FOwnerWnd);
    const RECT wr = WindowRectOf(window);
    const RollerRect b = ButtonInWindow(FButtonRect, wr.right - wr.left);
    if (!FVisible) {
        meanwhile();
        // Have the frame painted over the button's place; the region is in
        // screen coordinates, as WM_NCPAINT takes it.
        UniqueRegion area(CreateRectRgn(b.Left - GetSystemMetrics(SM_CXFRAME), 0, b.Right, b.Bottom));
        if (!area.Get()) return;
        OffsetRgn(area.Get(), wr.left, wr.top);
        SendMessageA(window, WM_NCPAINT, reinterpret_cast<WPARAM>(area.Get()), 0);
        return;
    }
    WindowDC dc(window, WindowDC::WholeWindow);
    if (!dc.Get()) return meanwhile();
    MemoryDC mem(dc.Get());
    if (!mem.Get()) return meanwhile();
    UniqueBitmap bitmap(CreateCompatibleBitmap(dc.Get(), b.Width(), b.Height()));
    if (!bitmap.Get()) return meanwhile();
    SelectedObject useBitmap(mem.Get(), bitmap.Get());
    const RollerRect local{0, 0, b.Width(), b.Height()};
    RECT face{local.Left, local.Top, local.Right, local.Bottom};
    DrawFrameControl(mem.Get(), &face, DFC_BUTTON, DFCS_BUTTONPUSH | (FButtonDown ? DFCS_PUSHED : 0));
    auto arrow = [&](bool up, int offset) { return ArrowOf(up, ArrowFilled(up, FRoller), offset, FButtonDown, local); };
    if (FEnabled) {
        DrawArrow(mem.Get(), arrow(true, 0), Ink::Black);
        DrawArrow(mem.Get(), arrow(false, 0), Ink::Black);
    } else {
        DrawArrow(mem.Get(), arrow(true, 1), Ink::White);
        DrawArrow(mem.Get(), arrow(false, 1), Ink::White);
        DrawArrow(mem.Get(), arrow(true, 0), Ink::Shadow);
        DrawArrow(mem.Get(), arrow(false, 0), Ink::Shadow);
    }
    meanwhile();
    BitBlt(dc.Get(), b.Left, b.Top, b.Width(), b.Height(), mem.Get(), 0, 0, SRCCOPY);
}

void TWinRoller::PaintFrame(vcl::TMessage& m) {
    PaintButton();
    HWND window = AsWindow(FOwnerWnd);
    WindowDC dc(window, WindowDC::WholeWindow);  // only for the region arithmetic
    const RECT wr = WindowRectOf(window);
    const RollerRect b = ButtonInWindow(FButtonRect, wr.right - wr.left);
    UniqueRegion update(CreateRectRgnIndirect(&wr));
    if (dc.Get() && update.Get()) {
        // wParam 1 (the whole window) is no region: the whole window serves.
        if (SelectClipRgn(dc.Get(), reinterpret_cast<HRGN>(m.WParam)) == ERROR) SelectClipRgn(dc.Get(), update.Get());
        OffsetClipRgn(dc.Get(), -wr.left, -wr.top);
        ExcludeClipRect(dc.Get(), b.Left, b.Top, b.Right, b.Bottom);
        OffsetClipRgn(dc.Get(), wr.left, wr.top);
        GetClipRgn(dc.Get(), update.Get());
        m.Result = CallWindowProcA(reinterpret_cast<WNDPROC>(FPrevWndProc), window, WM_NCPAINT,
                                   reinterpret_cast<WPARAM>(update.Get()), m.LParam);
    } else {
        CallPrevWndProc(m);
    }
    if (OwnerForm().FormStyle == vcl::TFormStyle::fsMDIChild) PostMessageA(window, WM_ROLLERPAINT, 0, 0);
    if (FRoller) PostMessageA(window, WM_ROLLEREDGE, 0, 0);
}

void TWinRoller::DrawRolledEdge() {
    if (!FRoller) return;  // posted before a roll down that came first
    HWND window = AsWindow(FOwnerWnd);
    WindowDC dc(window, WindowDC::WholeWindow);
    if (!dc.Get()) return;
    const RECT wr = WindowRectOf(window);
    const int width = wr.right - wr.left;
    const int height = RolledHeight();
    {
        UniquePen face(CreatePen(PS_SOLID, 0, GetSysColor(COLOR_BTNFACE)));
        if (face.Get()) {
            SelectedObject usePen(dc.Get(), face.Get());
            MoveToEx(dc.Get(), 1, height - 3, nullptr);
            LineTo(dc.Get(), width - 1, height - 3);
        }
    }
    RECT strip{0, 0, width, height};
    DrawEdge(dc.Get(), &strip, EDGE_RAISED, BF_LEFT | BF_RIGHT | BF_BOTTOM);
}

}  // namespace winroll
