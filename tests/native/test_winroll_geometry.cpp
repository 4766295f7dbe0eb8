// The roll button's caption geometry and glyph outlines, as tables against
// metrics chosen so that any two of them mixed up give a different answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "components/WinRoll/RollerGeometry.h"

namespace {

using vcl::TBorderIcon;
using vcl::TBorderIcons;
using vcl::TBorderStyle;
using vcl::TPoint;
using winroll::ArrowOf;
using winroll::ArrowOutline;
using winroll::CaptionMetrics;
using winroll::RollerRect;

constexpr auto S = TBorderIcon::biSystemMenu;
constexpr auto Mi = TBorderIcon::biMinimize;
constexpr auto Ma = TBorderIcon::biMaximize;
constexpr auto H = TBorderIcon::biHelp;

CaptionMetrics Distinct() {
    CaptionMetrics m;
    m.CxFrame = 4;
    m.CyFrame = 5;
    m.CxDlgFrame = 3;
    m.CyDlgFrame = 2;
    m.CxSize = 18;
    m.CySize = 17;
    m.CxSmSize = 12;
    m.CySmSize = 14;
    m.CyCaption = 19;
    m.CySmCaption = 15;
    return m;
}

struct ButtonCase {
    const char* name;
    TBorderStyle style;
    TBorderIcons icons;
    RollerRect expected;
};

TEST(WinRollGeometry, ButtonRectForEachBorderStyleAndIcons) {
    const std::vector<ButtonCase> cases = {
        {"sizeable, no icons", TBorderStyle::bsSizeable, {}, {-27, 7, -6, 20}},
        {"sizeable, close only", TBorderStyle::bsSizeable, {S}, {-47, 7, -26, 20}},
        {"sizeable, default icons", TBorderStyle::bsSizeable, {S, Mi, Ma}, {-77, 7, -56, 20}},
        {"sizeable, minimise alone takes the pair", TBorderStyle::bsSizeable, {S, Mi}, {-77, 7, -56, 20}},
        {"sizeable, maximise alone takes the pair", TBorderStyle::bsSizeable, {S, Ma}, {-77, 7, -56, 20}},
        {"sizeable, help", TBorderStyle::bsSizeable, {S, H}, {-61, 7, -40, 20}},
        {"sizeable, minimise hides help", TBorderStyle::bsSizeable, {S, Mi, H}, {-77, 7, -56, 20}},
        {"sizeable, no system menu, no buttons", TBorderStyle::bsSizeable, {Mi, Ma, H}, {-27, 7, -6, 20}},
        {"single, default icons", TBorderStyle::bsSingle, {S, Mi, Ma}, {-76, 4, -55, 17}},
        {"single, help", TBorderStyle::bsSingle, {S, H}, {-60, 4, -39, 17}},
        {"single, no icons", TBorderStyle::bsSingle, {}, {-26, 4, -5, 17}},
        {"dialog ignores minimise and maximise", TBorderStyle::bsDialog, {S, Mi, Ma}, {-46, 4, -25, 17}},
        {"dialog, help", TBorderStyle::bsDialog, {S, Mi, H}, {-60, 4, -39, 17}},
        {"tool window, no icons", TBorderStyle::bsToolWindow, {}, {-20, 4, -5, 14}},
        {"tool window, close only counts", TBorderStyle::bsToolWindow, {S, Mi, Ma, H}, {-34, 4, -19, 14}},
        {"sizeable tool window, close", TBorderStyle::bsSizeToolWin, {S}, {-35, 7, -20, 17}},
        {"sizeable tool window, help without menu", TBorderStyle::bsSizeToolWin, {H}, {-21, 7, -6, 17}},
        {"no border: no button", TBorderStyle::bsNone, {S, Mi, Ma}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(winroll::CalcButtonRect(c.style, c.icons, Distinct()), c.expected) << c.name;
}

// A themed caption's own minimise button: the roll button touches its left
// edge and shares its top and bottom, keeping its own width; an answer that
// is no button inside the caption leaves the metrics' place.
TEST(WinRollGeometry, ButtonBesideTheSystemsMinimiseButton) {
    const RollerRect formula{-77, 7, -56, 20};  // 21 wide
    struct Case {
        const char* name;
        std::optional<RollerRect> minimize;
        RollerRect expected;
    } cases[] = {
        {"classic: where the metrics put it", RollerRect{-56, 7, -38, 20}, formula},
        {"Windows 10, 47 px buttons", RollerRect{-149, 1, -102, 30}, {-170, 1, -149, 30}},
        {"Vista and 7 basic frame, 25 px", RollerRect{-98, 5, -73, 23}, {-119, 5, -98, 23}},
        {"no answer (before Vista)", std::nullopt, formula},
        {"zeros", RollerRect{}, formula},
        {"empty", RollerRect{-60, 7, -60, 20}, formula},
        {"right of the window's right edge", RollerRect{-10, 7, 8, 20}, formula},
        {"above the window (minimised)", RollerRect{-56, -32000, -38, -31987}, formula},
    };
    for (const Case& c : cases) EXPECT_EQ(winroll::BesideMinimizeButton(formula, c.minimize), c.expected) << c.name;
}

TEST(WinRollGeometry, ClassicMetricsExample) {
    CaptionMetrics m;
    m.CxFrame = m.CyFrame = 4;
    m.CxSize = m.CySize = 18;
    const RollerRect button = winroll::CalcButtonRect(TBorderStyle::bsSizeable, {S, Mi, Ma}, m);
    EXPECT_EQ(button, (RollerRect{-77, 6, -56, 20}));
    // CX + 3 wide, CY - 4 tall; it keeps its distance from the right edge.
    EXPECT_EQ(button.Width(), 21);
    EXPECT_EQ(button.Height(), 14);
    EXPECT_EQ(winroll::ButtonInWindow(button, 428), (RollerRect{351, 6, 372, 20}));
}

TEST(WinRollGeometry, RolledHeight) {
    struct Case {
        TBorderStyle style;
        int remain, expected;
    };
    const std::vector<Case> cases = {
        {TBorderStyle::bsSizeable, 0, 24},   {TBorderStyle::bsSizeable, 5, 29},    {TBorderStyle::bsSizeable, -4, 20},
        {TBorderStyle::bsSingle, 0, 24},     {TBorderStyle::bsDialog, 0, 24},      {TBorderStyle::bsNone, 0, 24},
        {TBorderStyle::bsToolWindow, 0, 22}, {TBorderStyle::bsSizeToolWin, 3, 25},
    };
    for (const auto& c : cases)
        EXPECT_EQ(winroll::RolledHeight(c.style, Distinct(), c.remain), c.expected)
            << static_cast<int>(c.style) << " remain " << c.remain;
}

std::intptr_t LParam(int x, int y) {
    return static_cast<std::intptr_t>((static_cast<std::uint32_t>(y & 0xFFFF) << 16) | (x & 0xFFFF));
}

TEST(WinRollGeometry, HitEdgesBelongLeftAndTopOnly) {
    const RollerRect button = winroll::ButtonInWindow({-77, 6, -56, 20}, 428);  // (351, 6, 372, 20)
    struct Case {
        TPoint p;
        bool hit;
    };
    const std::vector<Case> cases = {
        {{351, 6}, true},   {{371, 19}, true},  {{360, 10}, true}, {{372, 10}, false},
        {{360, 20}, false}, {{350, 10}, false}, {{360, 5}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(winroll::Contains(button, c.p), c.hit) << c.p.X << "," << c.p.Y;
}

TEST(WinRollGeometry, PositionsLeftOfOrAboveThePrimaryScreenStayNegative) {
    EXPECT_EQ(winroll::PointOfLParam(LParam(-3, -2)), (TPoint{-3, -2}));
    EXPECT_EQ(winroll::PointOfLParam(LParam(32767, -32768)), (TPoint{32767, -32768}));
    EXPECT_EQ(winroll::PointOfLParam(LParam(65, 7)), (TPoint{65, 7}));
    // A window at x = -500 on a monitor left of the primary one: the pointer
    // at screen x = -140 is 360 pixels into the window, on the button.
    const TPoint screen = winroll::PointOfLParam(LParam(-140, 160));
    const TPoint inWindow{screen.X - -500, screen.Y - 150};
    EXPECT_TRUE(winroll::Contains(winroll::ButtonInWindow({-77, 6, -56, 20}, 428), inWindow));
}

TEST(WinRollGeometry, FilledArrowPointsTheWayTheNextClickRolls) {
    EXPECT_TRUE(winroll::ArrowFilled(true, false));
    EXPECT_FALSE(winroll::ArrowFilled(false, false));
    EXPECT_FALSE(winroll::ArrowFilled(true, true));
    EXPECT_TRUE(winroll::ArrowFilled(false, true));
}

TEST(WinRollGeometry, ArrowOutlines) {
    const RollerRect local{0, 0, 21, 14};  // centre (9, 7); one more for each step of offset
    struct Case {
        const char* name;
        bool up, filled;
        int offset;
        bool pressed;
        ArrowOutline expected;
    };
    const std::vector<Case> cases = {
        {"up filled", true, true, 0, false, {true, {{{{6, 5}, {9, 2}, {12, 5}}}}}},
        {"down filled", false, true, 0, false, {true, {{{{6, 7}, {9, 10}, {12, 7}}}}}},
        {"up hollow", true, false, 0, false, {false, {{{{6, 5}, {9, 2}, {13, 6}}}, {{{7, 5}, {9, 3}, {12, 6}}}}}},
        {"down hollow", false, false, 0, false, {false, {{{{6, 7}, {9, 10}, {13, 6}}}, {{{7, 7}, {9, 9}, {12, 6}}}}}},
        {"up filled pressed", true, true, 0, true, {true, {{{{7, 6}, {10, 3}, {13, 6}}}}}},
        {"white copy as pressed", true, true, 1, false, {true, {{{{7, 6}, {10, 3}, {13, 6}}}}}},
        {"white copy of a pressed hollow up",
         true,
         false,
         1,
         true,
         {false, {{{{8, 7}, {11, 4}, {15, 8}}}, {{{9, 7}, {11, 5}, {14, 8}}}}}},
    };
    for (const auto& c : cases) EXPECT_EQ(ArrowOf(c.up, c.filled, c.offset, c.pressed, local), c.expected) << c.name;
}

// The glyph grows with the caption buttons as their metrics grow with the
// display's density (the roll button is SM_CXSIZE + 3 by SM_CYSIZE - 4), so
// that it keeps the share of them it has at 96 dpi; at 96 dpi it is the
// design itself. Wide caption buttons (Windows 10's 36 x 22 at 96 dpi) grow
// it by their height only. Unrolled: the up arrow filled, the down arrow
// hollow.
TEST(WinRollGeometry, GlyphInProportionToTheButton) {
    using Line = std::array<TPoint, 3>;
    struct Case {
        const char* name;
        int cxSize, cySize;
        Line upFilled;
        std::vector<Line> downHollow;
    };
    const std::vector<Case> cases = {
        {"96 dpi", 18, 18, {{{6, 5}, {9, 2}, {12, 5}}}, {{{{6, 7}, {9, 10}, {13, 6}}}, {{{7, 7}, {9, 9}, {12, 6}}}}},
        {"120 dpi",
         23,
         23,
         {{{8, 6}, {12, 2}, {16, 6}}},
         {{{{8, 9}, {12, 13}, {17, 8}}}, {{{9, 9}, {12, 12}, {16, 8}}}, {{{10, 9}, {12, 11}, {15, 8}}}}},
        {"144 dpi",
         27,
         27,
         {{{9, 8}, {14, 3}, {19, 8}}},
         {{{{9, 11}, {14, 16}, {20, 10}}}, {{{10, 11}, {14, 15}, {19, 10}}}, {{{11, 11}, {14, 14}, {18, 10}}}}},
        {"192 dpi",
         36,
         36,
         {{{12, 12}, {18, 6}, {24, 12}}},
         {{{{12, 16}, {18, 22}, {25, 15}}},
          {{{13, 16}, {18, 21}, {24, 15}}},
          {{{14, 16}, {18, 20}, {23, 15}}},
          {{{15, 16}, {18, 19}, {22, 15}}}}},
        {"Windows 10 at 96 dpi",
         36,
         22,
         {{{14, 7}, {18, 3}, {22, 7}}},
         {{{{14, 9}, {18, 13}, {23, 8}}}, {{{15, 9}, {18, 12}, {22, 8}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptionMetrics m;
        m.CxSize = c.cxSize;
        m.CySize = c.cySize;
        const RollerRect b = winroll::CalcButtonRect(TBorderStyle::bsSizeable, {S, Mi, Ma}, m);
        const RollerRect local{0, 0, b.Width(), b.Height()};
        const ArrowOutline up = ArrowOf(true, true, 0, false, local);
        const ArrowOutline down = ArrowOf(false, false, 0, false, local);
        EXPECT_EQ(up, (ArrowOutline{true, {c.upFilled}}));
        EXPECT_EQ(down, (ArrowOutline{false, c.downHollow}));

        // The glyph's extent against the caption button's smaller side:
        // within a pixel of the share it has at 96 dpi (7 and 9 of 18), and
        // inside the button.
        const int width = up.lines[0][2].X - up.lines[0][0].X + 1;
        const int height = down.lines[0][1].Y - up.lines[0][1].Y + 1;
        const int side = std::min(c.cxSize, c.cySize);
        EXPECT_NEAR(width, 7.0 * side / 18, 1.0);
        EXPECT_NEAR(height, 9.0 * side / 18, 1.0);
        EXPECT_GE(up.lines[0][1].Y, 1);
        EXPECT_LT(down.lines[0][1].Y, local.Height() - 2);
        // A pressed glyph moves one pixel at every scale.
        EXPECT_EQ(ArrowOf(true, true, 0, true, local).lines[0][1], (TPoint{c.upFilled[1].X + 1, c.upFilled[1].Y + 1}));
    }
}

}  // namespace
