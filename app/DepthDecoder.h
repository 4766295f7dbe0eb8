#pragma once
// Decoding of the NMEA 0183 depth sentences DBT and DPT from one received
// line. Pure functions: no side effects, nothing allocated.
#include <optional>
#include <string_view>

namespace depth {

enum class SentenceKind { None, DBT, DPT };

// Depth of a sentence without a usable depth; passed on like any depth.
constexpr double kNoDepth = -777.0;
constexpr double kFeetPerMetre = 3.2808;

// The sentence of a line: after the NMEA 4 tag blocks ("\\c:1438489697*13\\")
// that a gateway or a recording may put in front of it, if any. Inline: every
// line passes here and almost none carries a tag block.
std::string_view SkipTagBlocks(std::string_view line);
inline std::string_view SentenceOf(std::string_view line) {
    return line.empty() || line.front() != '\\' ? line : SkipTagBlocks(line);
}

// A line is of a type when the first occurrence of the type's three letters,
// case ignored, begins at character 4 (the talker and start character are
// not checked). DBT is tested first; a line can pass only one test.
// The type stands at character 4 or nowhere: an earlier occurrence at
// character 2 or 3 would overlap it with another letter where its D stands,
// so only character 1 needs a second look. Inline: every line asks.
inline SentenceKind ClassifySentence(std::string_view line) {
    constexpr std::size_t kTypePos = 3;
    if (line.size() < kTypePos + 3) return SentenceKind::None;
    // Clearing bit 5 matches a letter in either case, and only that letter.
    const auto letter = [line](std::size_t pos) { return char(static_cast<unsigned char>(line[pos]) & 0xDF); };
    const char middle = letter(kTypePos + 1);
    if (letter(kTypePos) != 'D' || (middle != 'B' && middle != 'P') || letter(kTypePos + 2) != 'T')
        return SentenceKind::None;
    if (letter(0) == 'D' && letter(1) == middle && letter(2) == 'T') return SentenceKind::None;
    return middle == 'B' ? SentenceKind::DBT : SentenceKind::DPT;
}

// Depth in metres from the metres field, else from the feet field.
double DecodeDbt(std::string_view line);
// Depth in metres below the transducer; the offset is not applied.
double DecodeDpt(std::string_view line);
// DPT's offset field: positive, the transducer's depth below the waterline;
// negative, the keel's depth below the transducer. Nothing unless the field
// is a plain number alone: a malformed one ("-1.-1", seen from a plotter)
// must not move every depth by a guess.
std::optional<double> DecodeDptOffset(std::string_view line);

}  // namespace depth
