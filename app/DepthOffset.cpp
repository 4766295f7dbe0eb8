/*
 * Reads the offset text into metres or a message for the user, and writes an offset in force as
 * the title's signed mark. A refused text gives 0 metres, as a blank does, so only the message
 * tells them apart.
 */
#include "app/DepthOffset.h"

#include <algorithm>

#include "app/textutil.h"

namespace depthoffset {

namespace {
std::string Problem(std::string_view text, const char* what) {
    return "The depth offset \"" + std::string(text) + "\" " + what +
           ". Enter the transducer's depth below the waterline in metres, such as 0.3 (negative, such as -0.5,"
           " for depths below the keel), or leave it blank for none.";
}
}  // namespace

Setting OffsetFromText(std::string_view text) {
    if (textutil::StripBoth(text).empty()) return {};
    double metres = 0;
    if (!textutil::ReadDecimal(text, metres)) return {0, Problem(text, "is not a distance in metres")};
    // Negated so that a NaN, for which both comparisons are false, is refused too.
    if (!(metres >= -kMaxOffsetMetres && metres <= kMaxOffsetMetres))
        return {0, Problem(text, "is more than any transducer's depth (at most 30 m either way)")};
    return {metres + 0.0, {}};  // -0 is no offset, and is written as one
}

char* WriteMark(char* out, double offset, bool metresShown) {
    *out++ = ' ';
    *out++ = '(';
    char* const number = out;
    out = textutil::WriteFixed(out, 20, 2, offset);
    // A sign always: the offset's way matters as much as its size.
    if (*number != '-') {
        // Last byte first, since the ranges overlap: "0.30" moves up one place and becomes
        // "+0.30".
        std::copy_backward(number, out, out + 1);
        *number = '+';
        ++out;
    }
    if (!metresShown) {
        *out++ = ' ';
        *out++ = 'm';
    }
    *out++ = ')';
    return out;
}

}  // namespace depthoffset
