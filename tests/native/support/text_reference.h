#pragma once
// The text and number routines of the decoding rules in their general form,
// written as the rules read: the reference that the program's fast paths
// (FieldValue, WriteFixed, the decoder) are checked against. Fields count
// from 1; "blank" is the space character only.
#include <string>
#include <string_view>

namespace testsupport {

// A copy with a to z turned into A to Z, every other byte unchanged.
std::string ToUpper(std::string_view s);
// Field n of a comma-separated line, blanks stripped, or `def` when the line
// has too few commas or the field is empty.
std::string_view GetField(std::string_view s, int n, std::string_view def);
// The number in field n: bytes other than + - . 0-9 E e blanked, then
// ParseFloat; `def` for a missing or empty field and beyond the double range.
double GetFieldValue(std::string_view s, int n, double def);
std::string CommaToPoint(std::string_view s);
// The number written in `s` once blanks are stripped and commas read as
// points (its longest number prefix, 0 when there is none). Throws
// vcl::EOverflow beyond the double range.
double ParseFloat(std::string_view s);

}  // namespace testsupport
