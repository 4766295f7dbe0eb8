#pragma once
// Where the roll button sits in a caption, how tall the rolled strip is,
// which pointer positions hit the button and the outlines of its arrows:
// plain arithmetic on the system's caption metrics, shared by the window
// layer and the tests.
#include <array>
#include <cstdint>
#include <optional>

#include "framework/Forms.h"

namespace winroll {

struct RollerRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool operator==(const RollerRect&) const = default;
};

// The system metrics (GetSystemMetrics) that lay out a caption. The frame
// metrics match the frame that the system draws only for an executable whose
// subsystem version is below 6.0: the system then folds the padded border
// (SM_CXPADDEDBORDER) into SM_CXFRAME and SM_CYFRAME. The release test checks
// the executable's version.
struct CaptionMetrics {
    int CxFrame = 4, CyFrame = 4;          // SM_CXFRAME, SM_CYFRAME
    int CxDlgFrame = 3, CyDlgFrame = 3;    // SM_CXDLGFRAME, SM_CYDLGFRAME
    int CxSize = 18, CySize = 18;          // SM_CXSIZE, SM_CYSIZE
    int CxSmSize = 12, CySmSize = 14;      // SM_CXSMSIZE, SM_CYSMSIZE
    int CyCaption = 19, CySmCaption = 15;  // SM_CYCAPTION, SM_CYSMCAPTION
};

// The button left of the standard caption buttons: Left and Right count from
// the window's right edge (negative), Top and Bottom from its top edge. Empty
// for a form without a caption.
RollerRect CalcButtonRect(vcl::TBorderStyle style, const vcl::TBorderIcons& icons, const CaptionMetrics& metrics);

// Whether the caption has minimise and maximise buttons (a pair: where one
// is asked for, both are drawn).
bool HasMinimizeBox(vcl::TBorderStyle style, const vcl::TBorderIcons& icons);

// The button moved to touch the left edge of the system's minimise button,
// as the metrics place it on a classic caption, and to share its top and
// bottom. Themed captions (Windows Vista and later) draw buttons of their
// own sizes, which the metrics do not give. Without a plausible rectangle
// the button stays where the metrics put it.
RollerRect BesideMinimizeButton(const RollerRect& button, const std::optional<RollerRect>& minimize);

// Height of the strip a rolled-up window keeps: top frame and caption plus
// `remainHeight` (which may be negative).
int RolledHeight(vcl::TBorderStyle style, const CaptionMetrics& metrics, int remainHeight);

// The button in window coordinates for a window `windowWidth` wide.
RollerRect ButtonInWindow(const RollerRect& button, int windowWidth);

// A mouse message's position: both halves of lParam as signed 16-bit values,
// so that positions left of or above the primary screen stay negative.
vcl::TPoint PointOfLParam(std::intptr_t lParam);

// Left and top edges belong to the rectangle, right and bottom ones do not.
bool Contains(const RollerRect& rect, vcl::TPoint point);

// One arrow of the glyph inside the button's local rectangle. A filled arrow
// is the polygon `first`; a hollow one is two polylines, `first` then
// `second`, a chevron two pixels thick.
struct ArrowOutline {
    bool filled = false;
    std::array<vcl::TPoint, 3> first{}, second{};
    bool operator==(const ArrowOutline&) const = default;
};

// The arrow that points the way the next click rolls is the filled one.
bool ArrowFilled(bool up, bool rolled);

// `offset` moves the arrow right and down (1 for the white copy of the
// embossed look); a pressed button moves it one pixel more.
ArrowOutline ArrowOf(bool up, bool filled, int offset, bool pressed, const RollerRect& local);

}  // namespace winroll
