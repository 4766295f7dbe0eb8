// The text and number routines and ProcessLine's decoding on any line:
// - the depth sent is -777, the value of the field read or that divided by
//   3.2808, and the one-pass decoder gives the general routines' depth bit
//   for bit, with the title and the edit line to match;
// - GetFieldValue never raises, and FieldValue reads a cut field as it does;
// - ParseFloat agrees with the C library on a text that is one number;
// - FormatFixed's text reads back within its two roundings, and WriteFixed
//   writes the same text.
#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/DepthDecoder.h"
#include "app/textutil.h"
#include "framework/Classes.h"
#include "tests/fuzz/fuzz_form.h"
#include "tests/native/support/depth_reference.h"
#include "tests/native/support/memo_lines.h"
#include "tests/native/support/text_reference.h"

using depth::SentenceKind;
using fuzzsupport::Fail;
using testsupport::Bits;

namespace {

constexpr double kDefault = depth::kNoDepth;
constexpr int kLastField = 7;

std::string_view RawField(std::string_view line, int n) {
    for (; n > 1; --n) {
        const auto comma = line.find(',');
        if (comma == std::string_view::npos) return {};
        line.remove_prefix(comma + 1);
    }
    return line.substr(0, line.find(','));
}

double FieldOf(std::string_view line, int n) {
    try {
        return testsupport::GetFieldValue(line, n, kDefault);
    } catch (...) {
        Fail("GetFieldValue raised");
    }
}

bool IsNumberByte(char c) { return std::string_view("+-.0123456789Ee").find(c) != std::string_view::npos; }

void CheckFields(std::string_view line) {
    for (int n = 1; n <= kLastField; ++n) {
        const double value = FieldOf(line, n);
        if (Bits(textutil::FieldValue(RawField(line, n), kDefault)) != Bits(value)) Fail("FieldValue differs");
        // As the rule reads: other bytes blanked, then ParseFloat, an overflow the default.
        const std::string_view raw = RawField(line, n);
        if (raw.empty()) {
            if (Bits(value) != Bits(kDefault)) Fail("an empty field is not the default");
            continue;
        }
        std::string blanked(raw);
        for (char& c : blanked)
            if (!IsNumberByte(c)) c = ' ';
        double expected;
        try {
            expected = testsupport::ParseFloat(textutil::StripBoth(blanked));
        } catch (const vcl::EOverflow&) {
            expected = kDefault;
        }
        if (Bits(value) != Bits(expected)) {
            std::fprintf(stderr, "field %d: %.17g, blanked: %.17g\n", n, value, expected);
            Fail("GetFieldValue differs from ParseFloat of the blanked field");
        }
    }
}

// The C library as the second opinion, where the text is one number in full.
void CheckParseFloat(std::string_view line) {
    bool overflow = false;
    double value = 0;
    try {
        value = testsupport::ParseFloat(line);
    } catch (const vcl::EOverflow&) {
        overflow = true;
    } catch (...) {
        Fail("ParseFloat raised something other than an overflow");
    }
    const std::string text = testsupport::CommaToPoint(textutil::StripBoth(line));
    if (text.empty() || !std::all_of(text.begin(), text.end(), IsNumberByte)) return;
    errno = 0;
    char* end = nullptr;
    const double c = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size()) return;
    if (std::isinf(c)) {
        if (!overflow) Fail("ParseFloat misses an overflow");
        return;
    }
    if (overflow) Fail("ParseFloat overflows on a number in range");
    const bool underflow = std::fabs(c) < DBL_MIN && value == 0 && std::signbit(value) == std::signbit(c);
    if (Bits(value) != Bits(c) && !underflow) Fail("ParseFloat differs from strtod");
}

bool AllDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void CheckFormat(int precision, int digits, double value) {
    const std::string text = textutil::FormatFixed(precision, digits, value);
    std::vector<char> buffer(textutil::kMaxFixedText);  // on the heap: an overrun shows
    if (std::string(buffer.data(), textutil::WriteFixed(buffer.data(), precision, digits, value)) != text)
        Fail("WriteFixed differs from FormatFixed");
    if (std::isnan(value)) {
        if (text != "NAN") Fail("NaN not written NAN");
        return;
    }
    if (std::isinf(value)) {
        if (text != (value < 0 ? "-INF" : "INF")) Fail("an infinity not written INF");
        return;
    }
    if (text.size() > textutil::kMaxFixedText) Fail("text longer than promised");

    const int kept = std::clamp(precision, 1, 18);
    const long double magnitude = std::fabs(static_cast<long double>(value));
    // Rounded to 18 digits first, then to `kept` digits: at a lower
    // precision both roundings add up.
    const long double relative = 0.5L * std::pow(10.0L, 1 - kept) + (kept < 18 ? 0.5e-17L : 0);
    std::string_view body = text;
    const bool minus = !body.empty() && body.front() == '-';
    if (minus) body.remove_prefix(1);
    const auto e = body.find('E');
    long double bound;
    if (e != std::string_view::npos) {
        // d[.ddd]E[-]n, for what rounds to 1E18 or more.
        const std::string_view mantissa = body.substr(0, e);
        std::string_view exponent = body.substr(e + 1);
        if (!exponent.empty() && exponent.front() == '-') exponent.remove_prefix(1);
        const auto point = mantissa.find('.');
        if (!AllDigits(mantissa.substr(0, point)) ||
            (point != std::string_view::npos && !AllDigits(mantissa.substr(point + 1))) || !AllDigits(exponent))
            Fail("malformed exponent form");
        if (magnitude < 1e18L * (1 - relative)) Fail("exponent form below 1E18");
        if (minus != std::signbit(value)) Fail("sign of the exponent form");
        // Its digits are the shortest that read back as the same double.
        if (kept >= 17) {
            if (Bits(std::strtod(text.c_str(), nullptr)) != Bits(value)) Fail("exponent form does not read back");
            return;
        }
        bound = (relative + 0x1p-53L) * magnitude;  // from the shortest digits
    } else {
        const auto point = body.find('.');
        const std::string_view whole = body.substr(0, point);
        const std::string_view fraction = point == std::string_view::npos ? "" : body.substr(point + 1);
        if (!AllDigits(whole) || (digits > 0) != (point != std::string_view::npos) ||
            static_cast<int>(fraction.size()) != digits || (digits > 0 && !AllDigits(fraction)))
            Fail("malformed fixed form");
        if (magnitude >= 1e18L) Fail("fixed form at 1E18 or more");
        const bool nonZero = body.find_first_of("123456789") != std::string_view::npos;
        if (minus != (std::signbit(value) && nonZero)) Fail("minus sign of the fixed form");
        bound = 0.5L * std::pow(10.0L, -digits) + relative * magnitude;
    }
    const long double back = std::strtold(text.c_str(), nullptr);
    const long double error = std::fabs(back - static_cast<long double>(value));
    // The reading's own error is below 2^-64 of the value.
    if (error > bound + std::fabs(back) * 1e-19L) {
        std::fprintf(stderr, "FormatFixed(%d, %d, %.17g) = %s\n", precision, digits, value, text.c_str());
        Fail("the text does not read back within its rounding");
    }
}

void CheckFormats(std::string_view line, const std::vector<double>& values) {
    const int anyPrecision = line.empty() ? 7 : 1 + static_cast<unsigned char>(line[0]) % 20;
    const int anyDigits = line.size() < 2 ? 5 : static_cast<unsigned char>(line[1]) % 19;
    for (double value : values)
        for (int precision : {anyPrecision, 18, 20})
            for (int digits : {0, 1, 2, anyDigits, 18}) CheckFormat(precision, digits, value);
}

// The line through ProcessLine, as line assembly hands it over.
void CheckDecoding(const std::string& line, std::vector<double>& values) {
    if (textutil::IsBlank(line)) return;
    unit1::TForm1& form = fuzzsupport::Form();
    testsupport::HostRecorder& host = fuzzsupport::Host();
    host.depths.clear();
    host.calls.clear();
    const std::string before = form.Edit1->Text();
    const std::string caption = form.Caption();
    form.Memo1->Clear();  // the 1000-line rule is not at stake here
    form.ProcessLine(line);
    if (form.Memo1->LineCount() == 0 || testsupport::LastLine(*form.Memo1) != line) Fail("line not logged");

    const SentenceKind kind = testsupport::ReferenceKind(line);
    const std::string_view sentence = testsupport::ReferenceSentence(line);
    if (depth::SentenceOf(line) != sentence) Fail("sentence after the tag blocks");
    if (depth::ClassifySentence(sentence) != kind) Fail("sentence type");
    if (kind == SentenceKind::None) {
        if (!host.depths.empty() || form.Edit1->Text() != before || form.Caption() != caption)
            Fail("a line of another type changed the depth");
        return;
    }
    if (host.depths.size() != 1) Fail("not one depth sent");
    const double sent = host.depths.front();
    values.push_back(sent);
    if (Bits(sent) != Bits(testsupport::ReferenceDepth(line, kind))) Fail("depth differs from the general routines");
    std::vector<double> allowed{kDefault};
    for (int n : kind == SentenceKind::DBT ? std::vector<int>{2, 4} : std::vector<int>{2}) {
        allowed.push_back(FieldOf(sentence, n));
        if (kind == SentenceKind::DBT) allowed.push_back(FieldOf(sentence, n) / depth::kFeetPerMetre);
    }
    if (std::none_of(allowed.begin(), allowed.end(), [&](double a) { return Bits(a) == Bits(sent); }))
        Fail("depth is neither -777, a field's value nor that in feet");
    if (form.Edit1->Text() != line) Fail("edit line is not the line as received");
    if (form.Caption() != testsupport::ReferenceCaption(sent)) Fail("title differs");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::Form();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    std::vector<double> values;
    CheckDecoding(line, values);
    CheckFields(line);
    CheckParseFloat(line);
    for (int n : {2, 4}) values.push_back(FieldOf(line, n));
    try {
        values.push_back(testsupport::ParseFloat(line));
    } catch (const vcl::EOverflow&) {
    }
    if (size >= sizeof(double)) {
        double raw;
        std::memcpy(&raw, data + size - sizeof raw, sizeof raw);
        values.push_back(raw);
    }
    CheckFormats(line, values);
    return 0;
}
