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

}  // namespace vcl
