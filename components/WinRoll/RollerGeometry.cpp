#include "components/WinRoll/RollerGeometry.h"

#include <algorithm>

namespace winroll {

using vcl::TBorderIcon;
using vcl::TBorderStyle;

RollerRect CalcButtonRect(TBorderStyle style, const vcl::TBorderIcons& icons, const CaptionMetrics& m) {
    if (style == TBorderStyle::bsNone) return {};
    const bool small = style == TBorderStyle::bsToolWindow || style == TBorderStyle::bsSizeToolWin;
    const bool sizeable = style == TBorderStyle::bsSizeable || style == TBorderStyle::bsSizeToolWin;
    const int cx = small ? m.CxSmSize : m.CxSize;
    const int cy = small ? m.CySmSize : m.CySize;
    int inset = (sizeable ? m.CxFrame : m.CxDlgFrame) + 2;
    const int top = (sizeable ? m.CyFrame : m.CyDlgFrame) + 2;
    if (icons.Contains(TBorderIcon::biSystemMenu)) {
        inset += cx + 2;  // the close button; a tool window has no other
        if (HasMinimizeBox(style, icons))
            inset += 2 * m.CxSize - 6;  // minimise and maximise, drawn as a pair
        else if (!small && icons.Contains(TBorderIcon::biHelp))
            inset += m.CxSize - 4;
    }
    return {-inset - cx - 3, top, -inset, top + cy - 4};
}

bool HasMinimizeBox(TBorderStyle style, const vcl::TBorderIcons& icons) {
    const bool captionWithBoxes = style == TBorderStyle::bsSingle || style == TBorderStyle::bsSizeable;
    return captionWithBoxes && icons.Contains(TBorderIcon::biSystemMenu) &&
           (icons.Contains(TBorderIcon::biMinimize) || icons.Contains(TBorderIcon::biMaximize));
}

RollerRect BesideMinimizeButton(const RollerRect& button, const std::optional<RollerRect>& minimize) {
    // The system answers nothing (before Windows Vista), zeros, or a place
    // outside the caption while the window is minimised.
    if (!minimize || minimize->Width() <= 0 || minimize->Height() <= 0 || minimize->Right > 0 || minimize->Top < 0)
        return button;
    return {minimize->Left - button.Width(), minimize->Top, minimize->Left, minimize->Bottom};
}

int RolledHeight(TBorderStyle style, const CaptionMetrics& m, int remainHeight) {
    if (style == TBorderStyle::bsToolWindow || style == TBorderStyle::bsSizeToolWin)
        return m.CySmCaption + m.CyFrame + 2 + remainHeight;
    return m.CyCaption + m.CyDlgFrame + 3 + remainHeight;
}

RollerRect ButtonInWindow(const RollerRect& button, int windowWidth) {
    return {button.Left + windowWidth, button.Top, button.Right + windowWidth, button.Bottom};
}

vcl::TPoint PointOfLParam(std::intptr_t lParam) {
    const auto bits = static_cast<std::uint32_t>(lParam);
    return {static_cast<std::int16_t>(bits & 0xFFFF), static_cast<std::int16_t>(bits >> 16)};
}

bool Contains(const RollerRect& rect, vcl::TPoint p) {
    return p.X >= rect.Left && p.X < rect.Right && p.Y >= rect.Top && p.Y < rect.Bottom;
}

bool ArrowFilled(bool up, bool rolled) { return up != rolled; }

GlyphScale::GlyphScale(const RollerRect& local) {
    constexpr int kDesignSide = 18;
    const int side = std::min(local.Width() - 3, local.Height() + 4);
    if (side > kDesignSide) {
        num_ = side;
        den_ = kDesignSide;
    }
}

ArrowOutline ArrowOf(bool up, bool filled, int offset, bool pressed, const RollerRect& local) {
    const GlyphScale scale(local);
    const int o = offset + (pressed ? 1 : 0);
    const int x1 = local.Left + 1 + o, x2 = local.Right - 3 + o;
    const int y1 = local.Top + o, y2 = local.Bottom + o;
    const int cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    // Half the base and the height of an arrow (3 at 96 dpi); the gap between
    // the two arrows, which is also a hollow arrow's thickness (2).
    const int half = scale(3), gap = scale(2);
    // Towards the tip is up (-1) for the up arrow.
    const int tipward = up ? -1 : 1;
    const int base = up ? cy - gap : cy;
    if (filled) return {true, {{{{cx - half, base}, {cx, base + half * tipward}, {cx + half, base}}}}};
    // Each stroke ends one pixel right of and beyond its corner, since a
    // polyline leaves its last point out.
    ArrowOutline outline;
    for (int k = 0; k < gap; ++k)
        outline.lines.push_back(
            {{{cx - half + k, base}, {cx, base + (half - k) * tipward}, {cx + half + 1 - k, base - tipward}}});
    return outline;
}

}  // namespace winroll
