#pragma once
// The unit the title shows a depth in. Only the title converts: the host is
// always sent metres, as its interface requires.
#include <optional>
#include <string_view>

#include "app/textutil.h"

namespace depthunits {

enum class DepthUnit { Metres, Feet, Fathoms };

// Exact by definition of the international foot and fathom.
inline constexpr double kMetresPerFoot = 0.3048;
inline constexpr double kMetresPerFathom = 1.8288;

// The settings file's and the Config page's texts: "m", "ft", "fathoms".
std::string_view UnitName(DepthUnit unit);
// One of those texts, ignoring ASCII case and blanks around it; nothing for
// any other text, the empty one included.
std::optional<DepthUnit> UnitFromText(std::string_view text);

// Longest text of WriteDepth: the number, a blank and the longest name.
inline constexpr std::size_t kMaxDepthText = 38 + 1 + 7;
// Writes the depth in `unit` at `out` (room for kMaxDepthText bytes) and
// returns the end: "3.80 m" with two decimals as ever, "12.5 ft" and
// "2.1 fathoms" with one, which is finer than a sounder reads in either. The
// no-depth value -777 is written as it is, never converted, so that it
// still reads as the well-known "no depth".
char* WriteDepthIn(char* out, double metres, DepthUnit unit);
inline char* WriteDepth(char* out, double metres, DepthUnit unit) {
    // Metres, the usual unit, inline: every depth line writes one.
    if (unit != DepthUnit::Metres) return WriteDepthIn(out, metres, unit);
    out = textutil::WriteFixed(out, 20, 2, metres);
    *out++ = ' ';
    *out++ = 'm';
    return out;
}

}  // namespace depthunits
