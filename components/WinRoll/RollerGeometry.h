#pragma once
// Where the roll button sits in a caption, how tall the rolled strip is,
// which pointer positions hit the button and the outlines of its arrows:
// plain arithmetic on the system's caption metrics, shared by the window
// layer and the tests.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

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

// The glyph's outlines are drawn for the 21 x 14 button of a classic caption
// at 96 dpi, made from 18 x 18 caption buttons (the roll button is SM_CXSIZE
// + 3 wide and SM_CYSIZE - 4 tall). A larger button (a denser screen) scales
// them as the smaller side of its caption buttons has grown, so that the
// glyph keeps its share of the caption buttons beside it; the smaller side,
// because wide caption buttons (Windows 10's) keep their glyphs at the size
// their height gives. A smaller button keeps the outlines as they are.
// Lengths round to the nearest pixel, halves up.
class GlyphScale {
public:
    explicit GlyphScale(const RollerRect& local);
    int operator()(int length) const { return (2 * length * num_ + den_) / (2 * den_); }

private:
    int num_ = 1, den_ = 1;
};

// One arrow of the glyph inside the button's local rectangle. A filled arrow
// is one polygon; a hollow one is a chevron drawn as one polyline for each
// pixel of its thickness, each a pixel nearer the base than the one before.
struct ArrowOutline {
    bool filled = false;
    std::vector<std::array<vcl::TPoint, 3>> lines;
    bool operator==(const ArrowOutline&) const = default;
};

// The arrow that points the way the next click rolls is the filled one.
bool ArrowFilled(bool up, bool rolled);

// `offset` moves the arrow right and down (1 for the white copy of the
// embossed look); a pressed button moves it one pixel more. Both stay one
// pixel at every scale, as the system's own pressed and embossed looks do.
ArrowOutline ArrowOf(bool up, bool filled, int offset, bool pressed, const RollerRect& local);

}  // namespace winroll
