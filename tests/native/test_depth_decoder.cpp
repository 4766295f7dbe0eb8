#include "app/DepthDecoder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Counts every allocation of the test program, to show that decoding makes
// none.
namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using depth::SentenceKind;
constexpr double kFt = depth::kFeetPerMetre;
constexpr double kNone = depth::kNoDepth;

struct Case {
    const char* line;
    SentenceKind kind;
    double depth;
};

std::string KindName(SentenceKind kind) {
    switch (kind) {
    case SentenceKind::DBT:
        return "DBT";
    case SentenceKind::DPT:
        return "DPT";
    case SentenceKind::None:
        break;
    }
    return "None";
}

// The depth the program sends for a line, or nothing for other sentences.
// As ProcessLine decodes a line: its sentence, after any tag blocks.
void ExpectDecodes(const Case& c) {
    const std::string_view sentence = depth::SentenceOf(c.line);
    const SentenceKind kind = depth::ClassifySentence(sentence);
    ASSERT_EQ(KindName(c.kind), KindName(kind));
    if (kind == SentenceKind::DBT) {
        EXPECT_EQ(c.depth, depth::DecodeDbt(sentence));
    } else if (kind == SentenceKind::DPT) {
        EXPECT_EQ(c.depth, depth::DecodeDpt(sentence));
    }
}

TEST(DepthDecoder, DbtTakesMetresElseFeet) {
    const Case cases[] = {
        {"$SDDBT,10.2,f,3.11,M,1.70,F*30", SentenceKind::DBT, 3.11},
        {"$SDDBT,10.2,f,,M,,F", SentenceKind::DBT, 10.2 / kFt},
        {"$SDDBT,,f,,M,,F", SentenceKind::DBT, kNone},
        {"$sddbt,,,7.5,m,,", SentenceKind::DBT, 7.5},
        {"$sDdBt,,,7.5", SentenceKind::DBT, 7.5},    // no unit: "M"
        {"$SDDBT,,,3,4,M", SentenceKind::DBT, 3},    // a comma is never a decimal comma
        {"$SDDBT,,,abc,M,,", SentenceKind::DBT, 0},  // blanked, not missing
        {"$SDDBT,,,   ,M", SentenceKind::DBT, 0},
        {"$SDDBT,,, 4.2 ,M", SentenceKind::DBT, 4.2},
        {"$SDDBT,,,4.2*1A", SentenceKind::DBT, 4.2},
        // The unit test reads "F" alone, case ignored, whichever field gave the depth.
        {"$SDDBT,,,3,f,M", SentenceKind::DBT, 3 / kFt},
        {"$SDDBT,,,3, F ", SentenceKind::DBT, 3 / kFt},
        {"$SDDBT,,,3,FT", SentenceKind::DBT, 3},
        {"$SDDBT,10.2,M,,,", SentenceKind::DBT, 10.2},
        {"$SDDBT,10.2", SentenceKind::DBT, 10.2 / kFt},  // feet unit defaults to "F"
        // -777 in the metres field means "no metres"; in the feet field it is sent as is.
        {"$SDDBT,10,f,-777,M", SentenceKind::DBT, 10 / kFt},
        {"$SDDBT,-777,f,,M", SentenceKind::DBT, kNone},
        {"$SDDBT,-777.000,f,,M", SentenceKind::DBT, kNone},
        // An overflowing field is a missing one.
        {"$SDDBT,,,1E999,M,,", SentenceKind::DBT, kNone},
        {"$SDDBT,20,f,1E999,M,,", SentenceKind::DBT, 20 / kFt},
        {"$SDDBT", SentenceKind::DBT, kNone},
        {"   DBT,1", SentenceKind::DBT, 1 / kFt},  // lines are not trimmed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ExpectDecodes(c);
    }
}

TEST(DepthDecoder, DptTakesFieldTwoAndIgnoresTheOffset) {
    const Case cases[] = {
        {"$SDDPT,4.5,0.3", SentenceKind::DPT, 4.5},
        {"$SDDPT,4.5,-0.3,100*7F", SentenceKind::DPT, 4.5},
        {"$sddpt,2.5", SentenceKind::DPT, 2.5},
        {"$GPDPTX,5.0", SentenceKind::DPT, 5},  // only the position counts
        {"$SDDPT,1E999,0", SentenceKind::DPT, kNone},
        {"$SDDPT", SentenceKind::DPT, kNone},
        {"$SDDPT,,0.3", SentenceKind::DPT, kNone},
        {"$SDDPT,abc", SentenceKind::DPT, 0},
        {"$SDDPT,2,5", SentenceKind::DPT, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ExpectDecodes(c);
    }
}

TEST(DepthDecoder, TypeMustFirstOccurAtCharacterFour) {
    const Case cases[] = {
        {"xx$SDDBT,,,3,M", SentenceKind::None, 0},
        {"$SDDBS,1,f,2,M", SentenceKind::None, 0},
        {"DBTDBT,1,f,2,M", SentenceKind::None, 0},  // first DBT at 1
        {"$DBTDPT", SentenceKind::None, 0},
        {"dbtDPT,5", SentenceKind::DPT, 5},
        {"DPTDBT,,,2,M", SentenceKind::DBT, 2},
        {"$SDDBT,DPT,f,4,M", SentenceKind::DBT, 4},
        {"$SDDB", SentenceKind::None, 0},
        {"$SD", SentenceKind::None, 0},
        {"", SentenceKind::None, 0},
        {"$SDD\xC2T", SentenceKind::None, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ExpectDecodes(c);
    }
}

// Recorded and published sentences; the expected values follow the rules
// above (no checksum test, feet / 3.2808, no DPT offset, no fathoms).
// A gateway's or a recording's NMEA 4 tag blocks stand in front of the
// sentence; the type is then looked for at the sentence's character 4.
TEST(DepthDecoder, TagBlocksInFrontAreSkipped) {
    const Case cases[] = {
        {"\\c:1766024133123*0A\\$SDDPT,4.5,0.3*55", SentenceKind::DPT, 4.5},
        {"\\c:1766024133123*0A\\\\s:airmar,c:1438489697*13\\$SDDBT,,f,2.4,M,,F", SentenceKind::DBT, 2.4},
        {"\\\\$SDDBT,,f,2.4,M,,F", SentenceKind::DBT, 2.4},  // an empty block
        {"\\c:1766024133123*0A$SDDBT,,f,2.4,M,,F", SentenceKind::None, 0},  // never closed: no block
        {"\\c:1\\", SentenceKind::None, 0},
        {"$SDDBT,,f,2.4,M,,F\\c:1\\", SentenceKind::DBT, 2.4},  // only in front
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ExpectDecodes(c);
    }
}

// DPT's offset field, read only when asked for: a plain number alone, or nothing.
TEST(DepthDecoder, DptOffsetFieldIsAPlainNumberOrNothing) {
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"$SDDPT,4.5,0.3*55", 0.3},
        {"$IIDPT,020.60,-0.90*60", -0.9},
        {"$IIDPT,15.1,0.4,100.0*72", 0.4},
        {"$SDDPT,76.1,0.0,100,", 0.0},
        {"$SDDPT,5.3,0.4,*79", 0.4},
        {"$SDDPT,2,+1.5", 1.5},
        {"$SDDPT, 2 , 1.5 *00", 1.5},
        {"$SDDPT,004.8,*75", std::nullopt},
        {"$IIDPT,1.26,,*77", std::nullopt},
        {"$SDDPT,24.6,-1.-1,*4B", std::nullopt},  // a plotter's malformed field
        {"$SDDPT,4.5", std::nullopt},
        {"$SDDPT,4.5,abc", std::nullopt},
        {"$SDDPT,4.5,1e2", std::nullopt},
        {"$SDDPT,4.5,-", std::nullopt},
    };
    for (const auto& [line, offset] : cases) EXPECT_EQ(depth::DecodeDptOffset(line), offset) << line;
}

TEST(DepthDecoder, RealWorldSentences) {
    const Case expected[] = {
        {"$SDDBT,7.7,f,2.3,M,1.3,F*05", SentenceKind::DBT, 2.3},
        {"$SDDBT,8.1,f,2.5,M,1.4,F*0D", SentenceKind::DBT, 2.5},
        {"$SDDBT,8.0,f,2.4,M,1.3,F*0A", SentenceKind::DBT, 2.4},
        {"$INDPT,2.2,0.0*47", SentenceKind::DPT, 2.2},
        {"$INDPT,2.6,0.0*43", SentenceKind::DPT, 2.6},
        {"$SDDPT,5.3,0.4,*79", SentenceKind::DPT, 5.3},
        {"$SDDPT,6.7,0.4,*7E", SentenceKind::DPT, 6.7},
        {"$SDDBT,18.0,f,5.4,M,3.0,F*3D", SentenceKind::DBT, 5.4},
        {"$SDDBT,17.5,f,5.3,M,2.9,F*38", SentenceKind::DBT, 5.3},
        {"$SDDBT,22.1,f,6.7,M,3.6,F*33", SentenceKind::DBT, 6.7},
        {"$IIDPT,15.1,0.4,100.0*72", SentenceKind::DPT, 15.1},
        {"$IIDPT,13.6,0.4,100.0*73", SentenceKind::DPT, 13.6},
        {"$IIDBT,,f,12.550,M,,F*22", SentenceKind::DBT, 12.55},
        {"$IIDBT,,f,12.490,M,,F*2f", SentenceKind::DBT, 12.49},
        {"$IIDBT,,f,11.950,M,,F*2d", SentenceKind::DBT, 11.95},
        {"$SDDPT,24.6,-1.-1,*4B", SentenceKind::DPT, 24.6},
        {"$IIDPT,020.60,-0.90*60", SentenceKind::DPT, 20.6},
        {"$IIDPT,1.26,,*77", SentenceKind::DPT, 1.26},
        {"$SDDPT,004.8,*75", SentenceKind::DPT, 4.8},
        {"$SDDPT,76.1,0.0,100,", SentenceKind::DPT, 76.1},
        {"$IIDBT,035.53,f,010.83,M,005.85,F*23", SentenceKind::DBT, 10.83},
        {"$IIDBT,432.8,f,,M,,F*1C", SentenceKind::DBT, 432.8 / kFt},
        {"$IIDBT,,,,,,*52", SentenceKind::DBT, kNone},
        {"$IIDPT,4.1,0.0*45", SentenceKind::DPT, 4.1},
        {"$IIDPT,4.1,*6B", SentenceKind::DPT, 4.1},
        {"$IIDPT,4.1,1.0*44", SentenceKind::DPT, 4.1},
        {"$IIDPT,4.1,-1.0*69", SentenceKind::DPT, 4.1},
        {"$IIDPT,,,*6C", SentenceKind::DPT, kNone},
        {"$IIDPT,,0.1*6F", SentenceKind::DPT, kNone},
        {"$SDDBT,17.0,f,5.1,M,2.8,F*3E", SentenceKind::DBT, 5.1},
        {"\\s:airmar dst800,c:1438489697*13\\$SDDBT,17.0,f,5.1,M,2.8,F*3E", SentenceKind::DBT, 5.1},
        {"$IIDBS,035.53,f,010.83,M,005.85,F*24", SentenceKind::None, 0},
        {"$IIDBK,035.53,f,010.83,M,005.85,F*3C", SentenceKind::None, 0},
        {"$IIDBT,9.3,f,2.84,M,1.55,F*14", SentenceKind::DBT, 2.84},
        {"$IIDBT,9.3,f,,,,*10", SentenceKind::DBT, 9.3 / kFt},
        {"$IIDBT,,,2.84,M,,*0F", SentenceKind::DBT, 2.84},
        {"$IIDBT,,,,,1.55,F*0B", SentenceKind::DBT, kNone},
        {"$IIDPT,9.3,1.0*4B", SentenceKind::DPT, 9.3},
        {"$IIDPT,9.3,1.0,1.0*48", SentenceKind::DPT, 9.3},
        {"$IIDBK,9.3,f,1.2,M,3.4,F*00", SentenceKind::None, 0},
        {"$IIDBT,032.93,f,010.04,M,005.42,F*2C", SentenceKind::DBT, 10.04},
        {"$IIDBT,032.93,f,010.04,M,005.42,F*22", SentenceKind::DBT, 10.04},
        {"$SDDPT,0.5,0.5,*7B", SentenceKind::DPT, 0.5},
        {"$SDDPT,0.5,0.5,0.1*54", SentenceKind::DPT, 0.5},
        {"$SDDPT,0.5,0.5,*AA", SentenceKind::DPT, 0.5},
        {"$INDPT,2.3,0.0*46", SentenceKind::DPT, 2.3},
        {"$SDDBT,7.8,f,2.4,M,1.3,F*0D", SentenceKind::DBT, 2.4},
        {"$IIDBT,32.8,f,10.00,M,5.5,F*29", SentenceKind::DBT, 10},
        {"$SDDBT,,,,,,*45", SentenceKind::DBT, kNone},
        {"$SDDPT,0006.29,002.40*6C", SentenceKind::DPT, 6.29},
        {"$SDDBS,67.915,f,20.701,M,11.319,F*32", SentenceKind::None, 0},
    };

    std::ifstream file(BATHYRA_DATA_DIR "/realworld-depth-sentences.nmea", std::ios::binary);
    ASSERT_TRUE(file.is_open());
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    ASSERT_EQ(std::size(expected), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i + 1) + ": " + lines[i]);
        ASSERT_EQ(expected[i].line, lines[i]);
        ExpectDecodes(expected[i]);
    }
}

TEST(DepthDecoder, DecodingAllocatesNothing) {
    const std::vector<std::string> lines = {
        "$SDDBT,10.2,f,3.11,M,1.70,F*30",
        "$SDDBT,10.2,f,,M,,F",
        "$sddbt,,,abc,m,,",
        "$SDDBT,,,1E999,M,,",
        "$SDDPT,4.5,0.3,100*00",
        "$SDDPT,2,5",
        "xx$SDDBT,,,3,M",
        "$SDDBT,12345678901234567890.123456789e-3,f," + std::string(300, '7') + "," + std::string(200, 'F'),
    };
    double sum = 0;
    const long before = allocations.load();
    for (const auto& line : lines) {
        switch (depth::ClassifySentence(line)) {
        case SentenceKind::DBT:
            sum += depth::DecodeDbt(line);
            break;
        case SentenceKind::DPT:
            sum += depth::DecodeDpt(line);
            break;
        case SentenceKind::None:
            break;
        }
    }
    EXPECT_EQ(0, allocations.load() - before);
    EXPECT_NE(0, sum);
}

}  // namespace
