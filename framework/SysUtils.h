#pragma once
// String and number conversions of the framework.
#include <cstdint>
#include <string>
#include <string_view>

namespace vcl {

// Decimal (or $/0x hexadecimal) text to a 32-bit integer; leading blanks are
// allowed. Throws EConvertError "'<text>' is not a valid integer value".
std::int32_t StrToInt(std::string_view text);
std::string IntToStr(std::int64_t value);

// number * numerator / denominator through a 64-bit product, rounded half
// away from zero as Win32's MulDiv rounds; -1 when the denominator is 0 or
// the result leaves the int range, as there.
int MulDiv(int number, int numerator, int denominator);

}  // namespace vcl
