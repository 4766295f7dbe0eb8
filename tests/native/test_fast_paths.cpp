// The decoder's and the caption's fast paths against the general routines
// they stand in for, bit for bit: on the recorded file and on a generated
// corpus of sentences of every shape.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "app/DepthDecoder.h"
#include "app/textutil.h"
#include "tests/native/support/depth_reference.h"
#include "tests/native/support/sentence_corpus.h"
#include "tests/native/support/text_reference.h"

using depth::SentenceKind;
using testsupport::Bits;

namespace {

// The fields the decoder reads, and the fathoms.
constexpr int kFirstFieldCompared = 2;
constexpr int kLastFieldCompared = 6;

std::string Fixed(int precision, int digits, double value) {
    std::array<char, textutil::kMaxFixedText> text;  // no more than promised: an overrun shows under ASan
    return std::string(text.data(), textutil::WriteFixed(text.data(), precision, digits, value));
}

// Field n as the line's commas cut it, or empty when the line has too few.
std::string_view RawField(std::string_view line, int n) {
    for (; n > 1; --n) {
        const auto comma = line.find(',');
        if (comma == std::string_view::npos) return {};
        line.remove_prefix(comma + 1);
    }
    return line.substr(0, line.find(','));
}

// Empty when the fast paths give what the general ones give for `line`.
std::string Mismatch(const std::string& received) {
    const std::string line(depth::SentenceOf(received));
    if (line != testsupport::ReferenceSentence(received)) return "sentence after the tag blocks";
    const SentenceKind kind = testsupport::ReferenceKind(line);
    if (depth::ClassifySentence(line) != kind) return "sentence type";
    for (int n = kFirstFieldCompared; n <= kLastFieldCompared; ++n)
        if (Bits(textutil::FieldValue(RawField(line, n), -777)) != Bits(testsupport::GetFieldValue(line, n, -777)))
            return "value of field " + std::to_string(n);
    if (kind == SentenceKind::None) return {};
    const double expected = testsupport::ReferenceDepth(line, kind);
    const double metres = kind == SentenceKind::DBT ? depth::DecodeDbt(line) : depth::DecodeDpt(line);
    if (Bits(metres) != Bits(expected))
        return "depth " + textutil::FormatFixed(20, 18, metres) + ", general " +
               textutil::FormatFixed(20, 18, expected);
    if (Fixed(20, 2, metres) != textutil::FormatFixed(20, 2, metres)) return "depth text " + Fixed(20, 2, metres);
    return {};
}

// Reports the first few lines that differ, each with what differs; returns
// how many lines were depth sentences.
int ExpectAllAgree(const std::vector<std::string>& lines) {
    int decoded = 0;
    int reported = 0;
    for (const std::string& line : lines) {
        decoded += depth::ClassifySentence(depth::SentenceOf(line)) != SentenceKind::None;
        const std::string what = Mismatch(line);
        if (what.empty()) continue;
        ADD_FAILURE() << what << " differs for line \"" << line << "\"";
        if (++reported == 10) break;
    }
    return decoded;
}

TEST(FastPaths, AgreeWithTheGeneralPathsOnTheRecordedFile) {
    const auto lines = testsupport::ReadLines(BATHYRA_DATA_DIR "/realworld-depth-sentences.nmea");
    ASSERT_EQ(51u, lines.size());
    EXPECT_EQ(47, ExpectAllAgree(lines));
}

TEST(FastPaths, AgreeWithTheGeneralPathsOnAGeneratedCorpus) {
    const auto lines = testsupport::GeneratedSentences(200000);
    EXPECT_GT(ExpectAllAgree(lines), 120000) << "the corpus is mostly depth sentences";
}

// The shapes at the edges of the direct reading, each named on failure.
TEST(FastPaths, FieldValueAgreesAtTheEdgesOfTheDirectReading) {
    const char* fields[] = {"-0",
                            "-0.00",
                            "-",
                            "+",
                            "-.",
                            ".",
                            "5.",
                            ".5",
                            "-.5",
                            "0006.29",
                            "1.2.3",
                            "1-2",
                            "--5",
                            "9007199254740992",
                            "9007199254740993",
                            "900719925474099.3",
                            "0.9007199254740993",
                            "9999999999999999999",
                            "99999999999999999999",
                            "0.1234567890123456789",
                            "0000000000000000000012.5",
                            "1e5",
                            "1.5E-3",
                            "2e",
                            "4.2*1A",
                            " 4.2 ",
                            "m12.5",
                            "abc",
                            "1E999",
                            "-777"};
    for (const char* field : fields) {
        SCOPED_TRACE(std::string("field \"") + field + "\"");
        EXPECT_EQ(Bits(testsupport::GetFieldValue(std::string("$X,") + field, 2, -777)),
                  Bits(textutil::FieldValue(field, -777)));
    }
    EXPECT_EQ(-777, textutil::FieldValue("", -777));
}

// The fixed-point fast path decides from a product that is off by a little:
// values at and next to the ties it must leave to FormatFixed, at its size
// limits (2^32 and 2^36 scaled), where the whole part gains a digit, and the
// values it never takes.
TEST(FastPaths, FixedTextAgreesAtTiesLimitsAndSpecialValues) {
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.125,
                                  -0.125,
                                  2.345,
                                  2.675,
                                  1.005,
                                  0.005,
                                  -0.005,
                                  -0.004,
                                  9.995,
                                  -777,
                                  1e-300,
                                  5e-324,
                                  99.994,
                                  999.996,
                                  9999.99,
                                  10000.0,
                                  99999.999,
                                  42949672.94,
                                  42949672.95,
                                  42949672.96,
                                  6.87194767355e8,
                                  6.87194767365e8,
                                  6.8719476736e10,
                                  999999999999999872.0,
                                  1e18,
                                  1.5e20,
                                  std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::nan("")};
    for (long k = 0; k < 4000; ++k) {
        const double tie = (double(k) + 0.5) / 100.0;
        for (double v : {tie, std::nextafter(tie, 0.0), std::nextafter(tie, 1e9), double(k) / 100.0, -tie})
            values.push_back(v);
        values.push_back(double(k) * 1234.5678 / 3.2808);
    }
    int reported = 0;
    for (const double value : values) {
        for (const int digits : {2, 0, 3, 18}) {
            for (const int precision : {20, 15}) {
                const std::string general = textutil::FormatFixed(precision, digits, value);
                if (Fixed(precision, digits, value) == general) continue;
                ADD_FAILURE() << "value " << textutil::FormatFixed(20, 18, value) << " precision " << precision
                              << " digits " << digits << ": \"" << Fixed(precision, digits, value) << "\", general \""
                              << general << "\"";
                if (++reported == 10) return;
            }
        }
    }
}

}  // namespace
