#include "app/textutil.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

namespace textutil {

namespace {

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Bytes that survive the blanking step of a field's number.
constexpr bool IsNumberByte(char c) { return IsDigit(c) || c == '+' || c == '-' || c == '.' || c == 'E' || c == 'e'; }

// The decimal digits of a rounded non-zero magnitude: digits[0] is the
// leading digit, whose decimal exponent is `exponent`.
struct Decimal {
    std::array<char, 18> digits;
    int count;
    int exponent;
};

// Rounds the digit string half away from zero, keeping `keep` digits.
void RoundDigits(Decimal& d, int keep) {
    if (keep >= d.count) return;
    if (keep < 0) {
        d.count = 0;
        return;
    }
    const bool up = d.digits[keep] >= '5';
    d.count = keep;
    if (!up) return;
    int k = keep - 1;
    while (k >= 0 && d.digits[k] == '9') --k;
    if (k < 0) {
        // All nines (or no digit kept): the carry makes a new leading 1.
        d.digits[0] = '1';
        d.count = 1;
        ++d.exponent;
    } else {
        ++d.digits[k];
        d.count = k + 1;
    }
}

// The framework's fixed-point form starts from 18 significant digits, which
// 17 decimals in scientific form give exactly. The exponent form uses the
// shortest digits that read back as the same double (at most 17), so that
// 2.5E30 is not written 2.49999999999999991E30.
Decimal ToDecimal(double magnitude, int precision, bool shortest) {
    char text[40];
    const auto res = shortest ? std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific)
                              : std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, 17);
    Decimal d{};
    const char* p = text;
    for (; p != res.ptr && *p != 'e'; ++p)
        if (IsDigit(*p)) d.digits[d.count++] = *p;
    int exponent = 0;
    std::from_chars(p + 1 + (p[1] == '+'), res.ptr, exponent);
    d.exponent = exponent;
    RoundDigits(d, precision);
    while (d.count > 0 && d.digits[d.count - 1] == '0') --d.count;
    return d;
}

std::string FormatGeneral(bool negative, const Decimal& d) {
    std::string out;
    if (negative) out += '-';
    out += d.digits[0];
    if (d.count > 1) {
        out += '.';
        out.append(d.digits.data() + 1, d.count - 1);
    }
    out += 'E';
    out += std::to_string(d.exponent);
    return out;
}

}  // namespace

std::string_view StripLeading(std::string_view s) {
    const auto first = s.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string_view() : s.substr(first);
}

std::string_view StripTrailing(std::string_view s) {
    const auto last = s.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string_view() : s.substr(0, last + 1);
}

std::string_view StripBoth(std::string_view s) { return StripTrailing(StripLeading(s)); }

bool IsBlank(std::string_view s) { return StripLeading(s).empty(); }

bool ReadNumber(std::string_view s, double& value) {
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    const std::size_t start = i;

    // Decimal order of the leading non-zero digit: tells an overflow from an
    // underflow, which from_chars reports alike.
    std::int64_t order = 0;
    bool seenNonZero = false;
    std::size_t intDigits = 0;
    for (; i < s.size() && IsDigit(s[i]); ++i, ++intDigits) {
        if (seenNonZero)
            ++order;
        else if (s[i] != '0')
            seenNonZero = true;
    }
    std::size_t fracDigits = 0;
    if (i < s.size() && s[i] == '.') {
        std::size_t j = i + 1;
        std::int64_t fracOrder = -1;
        for (; j < s.size() && IsDigit(s[j]); ++j, ++fracDigits) {
            if (!seenNonZero) {
                if (s[j] != '0') {
                    seenNonZero = true;
                    order = fracOrder;
                }
                --fracOrder;
            }
        }
        if (intDigits > 0 || fracDigits > 0) i = j;
    }
    value = 0.0;
    if (intDigits == 0 && fracDigits == 0) return true;

    if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
        std::size_t j = i + 1;
        bool expNegative = false;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) {
            expNegative = s[j] == '-';
            ++j;
        }
        // Saturates far beyond the length of any text, which is the most
        // that the digits' places can move the order against it.
        constexpr std::int64_t kExponentLimit = 100'000'000'000'000'000;
        std::int64_t exponent = 0;
        const std::size_t expStart = j;
        for (; j < s.size() && IsDigit(s[j]); ++j)
            exponent = std::min<std::int64_t>(exponent * 10 + (s[j] - '0'), kExponentLimit);
        if (j > expStart) {
            order += expNegative ? -exponent : exponent;
            i = j;
        }
    }

    if (std::from_chars(s.data() + start, s.data() + i, value).ec == std::errc::result_out_of_range) {
        value = 0.0;
        if (order >= 0) return false;
    }
    if (negative) value = -value;
    return true;
}

bool ReadDecimal(std::string_view text, double& value) {
    std::string number(StripBoth(text));
    std::replace(number.begin(), number.end(), ',', '.');
    // from_chars takes no plus sign, which a signed offset may well carry.
    if (number.size() > 1 && number[0] == '+' && number[1] != '-') number.erase(0, 1);
    const char* const first = number.data();
    const char* const last = first + number.size();
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::fixed);
    if (end != last) return false;
    if (error == std::errc::result_out_of_range) {
        // Too large when a digit before the point is not a zero; else too small.
        const bool large = number.find_first_of("123456789") < number.find('.');
        value = large ? std::numeric_limits<double>::infinity() : 0.0;
        if (number.front() == '-') value = -value;
        return true;
    }
    return error == std::errc() && std::isfinite(value);  // from_chars takes "inf" and "nan" in any format
}

namespace {

// The number of a non-empty field. Every byte but the number bytes turns into
// a blank, so after stripping, the number can only be read from the first run
// of number bytes. Out of line, so that the plain decimals that nearly every
// field holds are read without a stack frame.
[[gnu::noinline]] double GeneralFieldValue(std::string_view field, double def) {
    const auto first = std::find_if(field.begin(), field.end(), IsNumberByte);
    const auto last = std::find_if_not(first, field.end(), IsNumberByte);
    double value;
    return ReadNumber(std::string_view(first, last), value) ? value : def;
}

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                                   1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19};
constexpr auto kIntegerPowersOfTen = [] {
    std::array<std::uint64_t, 19> powers{};
    std::uint64_t power = 1;
    for (std::uint64_t& p : powers) {
        p = power;
        power *= 10;
    }
    return powers;
}();

// An integer of at most 2^53 divided by a power of ten up to 10^22 is the
// correctly rounded quotient of two exact doubles, the same double that
// from_chars gives for the decimal text; with x87 extended precision the
// quotient would be rounded twice.
constexpr bool kDoublesRoundOnce = FLT_EVAL_METHOD == 0;
constexpr std::uint64_t kExactIntegerLimit = std::uint64_t{1} << 53;
constexpr int kMaxPlainDigits = 19;  // still fits in 64 bits

// Reads [+-] digits [. digits] from the first number byte of a field, as
// ReadNumber would; false where the general reading must decide: an
// exponent, or digits that do not make an exact double. With `UpToComma`,
// the field is the text before the first comma of `field`: the number's own
// bytes stop at a comma anyway, so only the search for its start must.
template <bool UpToComma>
bool ReadPlainDecimal(std::string_view field, double& value) {
    const char* p = field.data();
    const char* const end = p + field.size();
    while (p != end && !IsNumberByte(*p) && !(UpToComma && *p == ',')) ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    std::uint64_t mantissa = 0;
    int digits = 0;
    int decimals = 0;
    for (; p != end && IsDigit(*p); ++p, ++digits) mantissa = mantissa * 10 + unsigned(*p - '0');
    if (p != end && *p == '.') {
        const char* const fraction = ++p;
        for (; p != end && IsDigit(*p); ++p) mantissa = mantissa * 10 + unsigned(*p - '0');
        decimals = int(p - fraction);
        digits += decimals;
    }
    if (digits == 0) {
        value = 0.0;  // a sign or a point alone: no number, and no minus
        return true;
    }
    if (p != end && (*p == 'E' || *p == 'e')) return false;
    if (digits > kMaxPlainDigits || mantissa > kExactIntegerLimit) return false;
    value = double(mantissa) / kPowersOfTen[decimals];
    if (negative) value = -value;
    return true;
}

}  // namespace

double FieldValue(std::string_view field, double def) {
    if (field.empty()) return def;
    double value;
    if (kDoublesRoundOnce && ReadPlainDecimal<false>(field, value)) return value;
    return GeneralFieldValue(field, def);
}

double FirstFieldValue(std::string_view rest, double def) {
    if (rest.empty() || rest.front() == ',') return def;
    double value;
    if (kDoublesRoundOnce && ReadPlainDecimal<true>(rest, value)) return value;
    return GeneralFieldValue(rest.substr(0, rest.find(',')), def);
}

std::string FormatFixed(int precision, int digits, double value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    digits = std::clamp(digits, 0, 18);
    const bool negative = std::signbit(value);
    precision = std::clamp(precision, 1, 18);
    Decimal d{};
    if (value != 0.0) d = ToDecimal(std::fabs(value), precision, false);
    if (d.count > 0 && d.exponent >= 18) return FormatGeneral(negative, ToDecimal(std::fabs(value), precision, true));

    // Position of the decimal point in the digit string, then half away from
    // zero at the last decimal kept.
    if (d.count > 0) RoundDigits(d, d.exponent + 1 + digits);
    const auto digitAt = [&d](int power) {
        const int index = d.exponent - power;
        return (d.count > 0 && index >= 0 && index < d.count) ? d.digits[index] : '0';
    };

    std::string out;
    if (negative && d.count > 0) out += '-';
    for (int power = std::max(d.count > 0 ? d.exponent : 0, 0); power >= 0; --power) out += digitAt(power);
    if (digits > 0) {
        out += '.';
        for (int power = -1; power >= -digits; --power) out += digitAt(power);
    }
    return out;
}

namespace {
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the two digits of `pair` (below 100) before `p`.
char* PutPair(char* p, unsigned pair) {
    p -= 2;
    p[0] = kDigitPairs[2 * pair];
    p[1] = kDigitPairs[2 * pair + 1];
    return p;
}

// A magnitude scaled up for the direct path of WriteFixed, rounded half
// away from zero into `rounded`, with the sign written; false where
// FormatFixed must decide. Below 2^36 the product is off by less than 1E-5
// and the rounding to 18 significant digits moves it by less than 1E-6, so
// the scaled value rounds as the 18-digit form does, unless its fraction
// lies within the margin of one half.
template <class UInt>
bool RoundScaled(char*& out, double value, double scale, double limit, UInt& rounded) {
    static_assert(std::numeric_limits<UInt>::digits <= 64);
    constexpr double kTieMargin = 1e-4;
    const double scaled = std::fabs(value) * scale;
    if (!(scaled < limit)) return false;
    rounded = UInt(scaled);
    const double fraction = scaled - double(rounded);
    if (!(std::fabs(fraction - 0.5) > kTieMargin)) return false;
    rounded += fraction > 0.5;
    if (std::signbit(value) && rounded != 0) *out++ = '-';
    return true;
}

// Writes the decimal digits of `whole` to end before `p`, two at a time.
template <class UInt>
void PutWhole(char* p, UInt whole) {
    for (; whole >= 100; whole /= 100) p = PutPair(p, unsigned(whole % 100));
    if (whole >= 10)
        PutPair(p, unsigned(whole));
    else
        *--p = char('0' + whole);
}

// The direct path of WriteFixed for `digits` decimals, or null.
char* WriteScaled(char* out, int digits, double value) {
    std::uint64_t rounded;
    if (!RoundScaled(out, value, kPowersOfTen[digits], 68719476736.0, rounded)) return nullptr;
    // Written in place from the back, once the length is known.
    const std::uint64_t whole = rounded / kIntegerPowersOfTen[digits];
    int places = digits > 0 ? digits + 2 : 1;
    for (std::uint64_t rest = whole; rest >= 10; rest /= 10) ++places;
    char* const end = out + places;
    char* p = end;
    int k = digits;
    for (; k >= 2; k -= 2, rounded /= 100) p = PutPair(p, unsigned(rounded % 100));
    if (k > 0) *--p = char('0' + rounded % 10);
    if (digits > 0) *--p = '.';
    PutWhole(p, whole);
    return end;
}

// WriteScaled for two decimals and hundredths below 2^32, as the title's
// depths and offsets are: 32-bit arithmetic, and the whole part's length
// from comparisons.
char* WriteHundredths(char* out, double value) {
    std::uint32_t rounded;
    if (!RoundScaled(out, value, 100, 4294967295.0, rounded)) return nullptr;
    const std::uint32_t whole = rounded / 100;
    int places = whole < 10 ? 1 : whole < 100 ? 2 : 3;
    for (std::uint32_t rest = whole / 1000; rest != 0; rest /= 10) ++places;
    char* const point = out + places;
    PutWhole(point, whole);
    *point = '.';
    PutPair(point + 3, rounded % 100);
    return point + 3;
}

}  // namespace

char* WriteFixed(char* out, int precision, int digits, double value) {
    if (precision >= 18 && digits >= 0 && digits <= 18) {
        char* end = digits == 2 ? WriteHundredths(out, value) : nullptr;
        if (!end) end = WriteScaled(out, digits, value);
        if (end) return end;
    }
    const std::string text = FormatFixed(precision, digits, value);
    return std::copy(text.begin(), text.end(), out);
}

}  // namespace textutil
