#include "app/DepthDecoder.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "app/textutil.h"

namespace depth {

namespace {

// A unit field that names feet: F or f, but for blanks around it; an empty
// field is as `emptyIsFeet` says.
bool IsFeetUnit(std::string_view field, bool emptyIsFeet) {
    if (field.empty()) return emptyIsFeet;
    if (field.size() == 1) return textutil::UpperByte(field[0]) == 'F';  // as nearly every sounder sends it
    std::size_t first = 0;
    std::size_t last = field.size();
    while (first != last && field[first] == ' ') ++first;
    while (last != first && field[last - 1] == ' ') --last;
    return last - first == 1 && textutil::UpperByte(field[first]) == 'F';
}

// Eight bytes at once, where the first byte is the lowest: the top bit of
// each byte that is a comma, and no other bit (no borrow runs between bytes).
constexpr bool kWordsByBytes = std::endian::native == std::endian::little;
constexpr std::uint64_t CommaBits(std::uint64_t word) {
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    const std::uint64_t x = word ^ 0x2C2C2C2C2C2C2C2CULL;  // a comma's byte becomes 0
    return ~(((x & kLow7) + kLow7) | x | kLow7);
}
static_assert(CommaBits(0x2C00002C412C2C2DULL) == 0x8000008000808000ULL);

// Where field n (from 2) starts, just past the line's (n-1)th comma, or null
// where the line has fewer fields. Eight bytes at a time where it has them.
const char* FieldStart(std::string_view line, int n) {
    int commas = n - 1;
    const char* p = line.data();
    const char* const end = p + line.size();
    if constexpr (kWordsByBytes) {
        for (; end - p >= 8; p += 8) {
            std::uint64_t word;
            std::memcpy(&word, p, sizeof word);
            for (std::uint64_t bits = CommaBits(word); bits != 0; bits &= bits - 1)
                if (--commas == 0) return p + (std::countr_zero(bits) >> 3) + 1;
        }
    }
    for (; p != end; ++p)
        if (*p == ',' && --commas == 0) return p + 1;
    return nullptr;
}

// The field that `start` begins, up to the next comma or the end.
std::string_view FieldAt(const char* start, const char* end) {
    const char* p = start;
    while (p != end && *p != ',') ++p;
    return std::string_view(start, std::size_t(p - start));
}

// The field after `field`, empty where `field` ends the line.
std::string_view NextField(std::string_view field, const char* end) {
    const char* const comma = field.data() + field.size();
    return comma == end ? std::string_view{} : FieldAt(comma + 1, end);
}

// The value of field n, as FieldValue of the cut field gives it.
double ValueOfField(std::string_view line, int n, double def) {
    const char* const start = FieldStart(line, n);
    if (!start) return def;
    return textutil::FirstFieldValue(std::string_view(start, std::size_t(line.data() + line.size() - start)), def);
}

}  // namespace

std::string_view SkipTagBlocks(std::string_view line) {
    // A block runs from a backslash to the next; one left open is no block.
    while (!line.empty() && line.front() == '\\') {
        const std::size_t close = line.find('\\', 1);
        if (close == std::string_view::npos) break;
        line.remove_prefix(close + 1);
    }
    return line;
}

// $SDDBT,10.2,f,3.11,M,1.70,F*30
//   1 address  2 depth in feet  3 "f"  4 depth in metres  5 "M"
//   6 depth in fathoms  7 "F" (with the checksum)
// The fathoms are never read.
double DecodeDbt(std::string_view line) {
    const char* const end = line.data() + line.size();
    if (const char* const metres = FieldStart(line, 4)) {
        const double depth = textutil::FirstFieldValue(std::string_view(metres, std::size_t(end - metres)), kNoDepth);
        if (depth != kNoDepth)
            return IsFeetUnit(NextField(FieldAt(metres, end), end), false) ? depth / kFeetPerMetre : depth;
    }
    const char* const feet = FieldStart(line, 2);
    if (!feet) return kNoDepth;
    const std::string_view field = FieldAt(feet, end);
    const double depth = textutil::FieldValue(field, kNoDepth);
    return depth != kNoDepth && IsFeetUnit(NextField(field, end), true) ? depth / kFeetPerMetre : depth;
}

// $SDDPT,4.5,0.3*55
//   1 address  2 depth below the transducer in metres  3 transducer offset
//   (4 maximum range on newer talkers)
// The offset is applied by the caller, if asked to; the depth below the
// transducer goes on as it stands.
double DecodeDpt(std::string_view line) { return ValueOfField(line, 2, kNoDepth); }

std::optional<double> DecodeDptOffset(std::string_view line) {
    const char* const start = FieldStart(line, 3);
    if (!start) return std::nullopt;
    std::string_view field = FieldAt(start, line.data() + line.size());
    // The checksum ends the last field of a two-field sentence.
    field = field.substr(0, field.find('*'));
    double offset = 0;
    if (textutil::StripBoth(field).empty() || !textutil::ReadDecimal(field, offset)) return std::nullopt;
    return offset;
}

}  // namespace depth
