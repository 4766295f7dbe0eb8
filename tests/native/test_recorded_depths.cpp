// The recorded sentences against the depths written beside them: the table
// that the end-to-end tests under Wine also read, so it must match the
// decoder bit for bit.
#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <fstream>
#include <string>

#include "app/DepthDecoder.h"

namespace {

TEST(RecordedDepths, TheDepthsFileMatchesTheDecoder) {
    std::ifstream sentences(BATHYRA_DATA_DIR "/realworld-depth-sentences.nmea", std::ios::binary);
    std::ifstream depths(BATHYRA_DATA_DIR "/realworld-depth-sentences.depths", std::ios::binary);
    ASSERT_TRUE(sentences.is_open() && depths.is_open());
    int n = 0;
    for (std::string line, expected; std::getline(sentences, line);) {
        ++n;
        ASSERT_TRUE(std::getline(depths, expected)) << "no depth for line " << n;
        SCOPED_TRACE("line " + std::to_string(n) + ": " + line);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // As ProcessLine reads it: the sentence after any tag blocks.
        const std::string_view sentence = depth::SentenceOf(line);
        const depth::SentenceKind kind = depth::ClassifySentence(sentence);
        if (expected == "-") {
            EXPECT_EQ(kind, depth::SentenceKind::None);
            continue;
        }
        ASSERT_NE(kind, depth::SentenceKind::None);
        double want = 0;
        ASSERT_EQ(std::from_chars(expected.data(), expected.data() + expected.size(), want).ec, std::errc{});
        const double got =
            kind == depth::SentenceKind::DBT ? depth::DecodeDbt(sentence) : depth::DecodeDpt(sentence);
        EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << "got " << got << ", want " << expected;
    }
    std::string extra;
    EXPECT_FALSE(std::getline(depths, extra)) << "more depths than sentences";
    EXPECT_GT(n, 40);
}

}  // namespace
