/*
 * Matches unit texts and writes depths from one table of names, sizes and decimals, so both use
 * the same spelling.
 */
#include "app/DepthUnits.h"

#include <algorithm>

#include "app/DepthDecoder.h"
#include "app/textutil.h"

namespace depthunits {

namespace {
struct UnitInfo {
    std::string_view name;
    double metresPer;
    int digits;
};
// Rows follow DepthUnit's order: Info indexes by the enum's value, and UnitFromText casts a row
// number back to it. Another unit also needs that loop's bound raised.
constexpr UnitInfo kUnits[] = {
    {"m", 1.0, 2},
    {"ft", kMetresPerFoot, 1},
    {"fathoms", kMetresPerFathom, 1},
};
const UnitInfo& Info(DepthUnit unit) { return kUnits[static_cast<int>(unit)]; }
}  // namespace

std::string_view UnitName(DepthUnit unit) { return Info(unit).name; }

std::optional<DepthUnit> UnitFromText(std::string_view text) {
    text = textutil::StripBoth(text);
    for (int i = 0; i < 3; ++i) {
        const std::string_view name = kUnits[i].name;
        if (text.size() == name.size() && std::equal(text.begin(), text.end(), name.begin(), [](char a, char b) {
                return textutil::UpperByte(a) == textutil::UpperByte(b);
            }))
            return static_cast<DepthUnit>(i);
    }
    return std::nullopt;
}

char* WriteDepthIn(char* out, double metres, DepthUnit unit) {
    const UnitInfo& info = Info(unit);
    // 3.81 m in feet is 3.81 / 0.3048, written "12.5 ft"; the no-depth value, if divided, would
    // read "-2549.2 ft".
    const double shown = metres == depth::kNoDepth ? metres : metres / info.metresPer;
    out = textutil::WriteFixed(out, 20, info.digits, shown);
    *out++ = ' ';
    return std::copy(info.name.begin(), info.name.end(), out);
}

}  // namespace depthunits
