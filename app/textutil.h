#pragma once
// Text and number routines of the depth data path. Texts are byte strings in
// the ANSI code page; "blank" means the space character (32) only; field
// numbers count from 1.
#include <cstddef>
#include <string>
#include <string_view>

namespace textutil {

// One byte as ToUpper turns it: a to z become A to Z, nothing else changes.
constexpr char UpperByte(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
std::string ToUpper(std::string_view s);
std::string_view StripLeading(std::string_view s);
std::string_view StripTrailing(std::string_view s);
std::string_view StripBoth(std::string_view s);
bool IsBlank(std::string_view s);

// Field n of a comma-separated line, blanks stripped, or `def` when the line
// has too few commas or the field is empty.
std::string_view GetField(std::string_view s, int n, std::string_view def);
// The number in field n; bytes other than + - . 0-9 E e count as blanks; an
// empty field or a missing one gives `def`, and so does a number beyond the
// double range. Allocates nothing.
double GetFieldValue(std::string_view s, int n, double def);
// The number of one field already cut from its line, read as GetFieldValue
// reads it. Plain decimals of up to 19 digits ("12.34", "-0006.29") are read
// directly; anything else goes through the general reading above.
double FieldValue(std::string_view field, double def);

std::string CommaToPoint(std::string_view s);
// Optional sign, digits, optional fraction, optional exponent, after blanks
// are stripped and commas read as points; never "inf", "nan" or hex. A text
// that is not one number in full gives the value of its longest number
// prefix (0 when there is none); an empty text is 0, an underflow 0.
// Throws vcl::EOverflow beyond the double range.
double ParseFloat(std::string_view s);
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
