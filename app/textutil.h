#pragma once
// Text and number routines of the depth data path. Texts are byte strings in
// the ANSI code page; "blank" means the space character (32) only; field
// numbers count from 1.
#include <cstddef>
#include <string>
#include <string_view>

namespace textutil {

// One byte upper-cased: a to z become A to Z, nothing else changes.
constexpr char UpperByte(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
std::string_view StripLeading(std::string_view s);
std::string_view StripTrailing(std::string_view s);
std::string_view StripBoth(std::string_view s);
bool IsBlank(std::string_view s);

// The number of one field cut from its line: bytes other than + - . 0-9 E e
// count as blanks, the first number left is read; an empty field gives
// `def`, and so does a number beyond the double range. Plain decimals of up
// to 19 digits ("12.34", "-0006.29") are read directly, anything else through
// ReadNumber. Allocates nothing.
double FieldValue(std::string_view field, double def);
// FieldValue of the first field of `rest`, the text before its first comma,
// read in place: no pass over the field to find its end first.
double FirstFieldValue(std::string_view rest, double def);
// The longest number at the front of `s`: an optional sign, digits with an
// optional point and fraction (or a point and digits), an optional exponent;
// never "inf", "nan" or hex. 0 when there is none, 0 on underflow; false,
// and 0, beyond the double range.
bool ReadNumber(std::string_view s, double& value);

// A number as a user types it in a field or the settings file: the whole
// text but for blanks around it, an optional sign, digits with a point or a
// comma as decimal separator; no exponent, "inf" or "nan" (a locale's comma
// must not turn "2,5" into 2 or 25). False when the text is no such number;
// one beyond the double range reads as an infinity of its sign.
bool ReadDecimal(std::string_view text, double& value);

// Fixed-point text with `digits` decimals (0 to 18) from the value rounded
// to at most 18 significant digits (precision above 18 counts as 18), then
// half away from zero; a minus sign only when a non-zero digit remains.
// 1E18 and more in magnitude in exponent notation ("1.5E20"); NaN and the
// infinities give "NAN", "INF", "-INF".
std::string FormatFixed(int precision, int digits, double value);
// Longest text of FormatFixed: 18 digits on each side of the point, a sign.
constexpr std::size_t kMaxFixedText = 38;
// Writes FormatFixed(precision, digits, value) at `out`, which has room for
// kMaxFixedText bytes, and returns the end. At full precision (18 or more)
// values whose scaled magnitude stays below 2^36, such as depths in
// hundredths, are written directly; the rest, and values too near a rounding
// tie to tell, through FormatFixed.
char* WriteFixed(char* out, int precision, int digits, double value);

}  // namespace textutil
