#pragma once
// Decoding of the NMEA 0183 depth sentences DBT and DPT from one received
// line. Pure functions: no side effects, nothing allocated.
#include <string_view>

namespace depth {

enum class SentenceKind { None, DBT, DPT };

// Depth of a sentence without a usable depth; passed on like any depth.
constexpr double kNoDepth = -777.0;
constexpr double kFeetPerMetre = 3.2808;

// A line is of a type when the first occurrence of the type's three letters,
// case ignored, begins at character 4 (the talker and start character are
// not checked). DBT is tested first; a line can pass only one test.
SentenceKind ClassifySentence(std::string_view line);

// Depth in metres from the metres field, else from the feet field.
double DecodeDbt(std::string_view line);
// Depth in metres below the transducer; the offset is not applied.
double DecodeDpt(std::string_view line);

}  // namespace depth
