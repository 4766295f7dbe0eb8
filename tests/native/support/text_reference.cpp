#include "tests/native/support/text_reference.h"

#include <algorithm>

#include "app/textutil.h"
#include "framework/Classes.h"

namespace testsupport {

namespace {

// The raw text of field n, or false when the line has too few commas or the
// field is empty.
bool RawField(std::string_view s, int n, std::string_view& field) {
    if (n < 1) return false;
    for (int count = 1; count < n; ++count) {
        const auto comma = s.find(',');
        if (comma == std::string_view::npos) return false;
        s.remove_prefix(comma + 1);
    }
    field = s.substr(0, s.find(','));
    return !field.empty();
}

bool IsNumberByte(char c) { return std::string_view("+-.0123456789Ee").find(c) != std::string_view::npos; }

}  // namespace

std::string ToUpper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = textutil::UpperByte(c);
    return out;
}

std::string_view GetField(std::string_view s, int n, std::string_view def) {
    std::string_view field;
    if (!RawField(s, n, field)) return def;
    return textutil::StripBoth(field);
}

double GetFieldValue(std::string_view s, int n, double def) {
    std::string_view field;
    if (!RawField(s, n, field)) return def;
    std::string blanked(field);
    std::replace_if(
        blanked.begin(), blanked.end(), [](char c) { return !IsNumberByte(c); }, ' ');
    try {
        return ParseFloat(textutil::StripBoth(blanked));
    } catch (const vcl::EOverflow&) {
        return def;
    }
}

std::string CommaToPoint(std::string_view s) {
    std::string out(s);
    std::replace(out.begin(), out.end(), ',', '.');
    return out;
}

double ParseFloat(std::string_view s) {
    double value;
    if (!textutil::ReadNumber(CommaToPoint(textutil::StripBoth(s)), value))
        throw vcl::EOverflow("Floating point overflow");
    return value;
}

}  // namespace testsupport
