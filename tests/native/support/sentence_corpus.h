#pragma once
// Lines for comparing the decoder's fast paths with the general ones.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// DBT and DPT sentences, with a few others among them, whose numbers take
// every shape the decoder may meet: the usual "12.34", leading zeros, many
// decimals, signs, exponents, long digit strings, ties in hundredths, blanks,
// foreign bytes, decimal commas, empty and missing fields; talkers and types
// in either case. The same lines for the same seed.
std::vector<std::string> GeneratedSentences(std::size_t count, std::uint64_t seed = 20061);

// The lines of a recorded file, without their line ends.
std::vector<std::string> ReadLines(const std::string& path);

}  // namespace testsupport
