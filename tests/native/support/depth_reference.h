#pragma once
// The decoding rules read literally with the general text routines: the
// reference that the decoder's and the caption's fast paths must match.
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/DepthDecoder.h"

namespace testsupport {

// The sentence of a line: after the NMEA 4 tag blocks in front of it.
std::string_view ReferenceSentence(std::string_view line);
depth::SentenceKind ReferenceKind(std::string_view line);
// The depth of a DBT or DPT line.
double ReferenceDepth(std::string_view line, depth::SentenceKind kind);
// The window title after a decoded depth.
std::string ReferenceCaption(double metres);

// Compared as bits: -0 differs from 0 here.
inline std::uint64_t Bits(double value) { return std::bit_cast<std::uint64_t>(value); }

}  // namespace testsupport
