#include "app/DepthDecoder.h"

#include "app/textutil.h"

namespace depth {

namespace {

bool MatchesAt(std::string_view line, std::size_t pos, std::string_view type)
{
    for (std::size_t k = 0; k < type.size(); ++k)
        if (textutil::UpperByte(line[pos + k]) != type[k])
            return false;
    return true;
}

// Same answer as ToUpper(line).find(type) == 3, without the copy.
bool TypeAtCharacter4(std::string_view line, std::string_view type)
{
    constexpr std::size_t kTypePos = 3;
    if (line.size() < kTypePos + type.size())
        return false;
    for (std::size_t pos = 0; pos < kTypePos; ++pos)
        if (MatchesAt(line, pos, type))
            return false;
    return MatchesAt(line, kTypePos, type);
}

bool IsFeetUnit(std::string_view unit) { return unit.size() == 1 && textutil::UpperByte(unit[0]) == 'F'; }

}  // namespace

SentenceKind ClassifySentence(std::string_view line)
{
    if (TypeAtCharacter4(line, "DBT"))
        return SentenceKind::DBT;
    if (TypeAtCharacter4(line, "DPT"))
        return SentenceKind::DPT;
    return SentenceKind::None;
}

// $SDDBT,10.2,f,3.11,M,1.70,F*30
//   1 address  2 depth in feet  3 "f"  4 depth in metres  5 "M"
//   6 depth in fathoms  7 "F" (with the checksum)
// The fathoms are never read.
double DecodeDbt(std::string_view line)
{
    double depth = textutil::GetFieldValue(line, 4, kNoDepth);
    std::string_view unit = textutil::GetField(line, 5, "M");
    if (depth == kNoDepth) {
        depth = textutil::GetFieldValue(line, 2, kNoDepth);
        unit = textutil::GetField(line, 3, "F");
    }
    if (depth != kNoDepth && IsFeetUnit(unit))
        depth /= kFeetPerMetre;
    return depth;
}

// $SDDPT,4.5,0.3*55
//   1 address  2 depth below the transducer in metres  3 transducer offset
//   (4 maximum range on newer talkers)
// The offset is ignored; the depth below the transducer goes on as it stands.
double DecodeDpt(std::string_view line) { return textutil::GetFieldValue(line, 2, kNoDepth); }

}  // namespace depth
