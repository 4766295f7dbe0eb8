// A received line through the main form: log, decoding, host call, title,
// and the nested calls that message dispatch allows.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "framework/native/NativeUi.h"
#include "tests/native/support/depth_reference.h"
#include "tests/native/support/form_fixture.h"
#include "tests/native/support/memo_lines.h"
#include "tests/native/support/sentence_corpus.h"

using testsupport::FormFixture;

namespace {

using ProcessLineTest = FormFixture;

struct LineCase {
    const char* line;
    bool sends;
    double depth;       // sent to the host, when sends
    const char* title;  // depth text in the caption, when sends
};

TEST_F(ProcessLineTest, DecodesSendsAndShows) {
    const LineCase cases[] = {
        {"$SDDBT,10.2,f,3.11,M,1.70,F*0A", true, 3.11, "3.11"},
        {"$SDDBT,10.2,f,,M,,F", true, 10.2 / 3.2808, "3.11"},
        {"$SDDBT,,f,,M,,F", true, -777, "-777.00"},
        {"$sddbt,,,7.5,m,,", true, 7.5, "7.50"},
        {"$SDDBT,,,abc,M,,", true, 0, "0.00"},
        {"$SDDBT,,,3,4,M", true, 3, "3.00"},
        {"$SDDPT,4.5,0.3", true, 4.5, "4.50"},
        {"$SDDPT,1E999,0", true, -777, "-777.00"},
        {"$SDDPT", true, -777, "-777.00"},
        {"$GPDPTX,5.0", true, 5, "5.00"},
        {"$SDDPT,2.345", true, 2.345, "2.35"},
        {"$SDDPT,-0.004", true, -0.004, "0.00"},
        {"xx$SDDBT,1,f,2,M", false, 0, nullptr},
        {"$GPGGA,123519,4807.038,N", false, 0, nullptr},
    };
    auto& f = CreateForm();
    int logged = 0;
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string before = f.Caption();
        const std::string editBefore = f.Edit1->Text();
        host.depths.clear();
        f.ProcessLine(c.line);
        ++logged;
        ASSERT_EQ(f.Memo1->LineCount(), logged);
        EXPECT_EQ(testsupport::LastLine(*f.Memo1), c.line);
        EXPECT_FALSE(unit1::Processing);
        if (c.sends) {
            ASSERT_EQ(host.depths.size(), 1u);
            EXPECT_DOUBLE_EQ(host.depths[0], c.depth);
            EXPECT_EQ(f.Caption(), std::string("Bathyra 2.01 - Depth = ") + c.title + " m");
            EXPECT_EQ(f.Edit1->Text(), c.line);
        } else {
            EXPECT_TRUE(host.depths.empty());
            EXPECT_EQ(f.Caption(), before);
            EXPECT_EQ(f.Edit1->Text(), editBefore);
        }
    }
}

// The recorded lines and generated ones of every shape: the host gets the
// depth the general text routines give, bit for bit, and the title, the edit
// line and the log show what they make of it.
TEST_F(ProcessLineTest, SendsAndShowsWhatTheGeneralRoutinesGive) {
    auto lines = testsupport::ReadLines(BATHYRA_DATA_DIR "/realworld-depth-sentences.nmea");
    const auto generated = testsupport::GeneratedSentences(20000, 7);
    lines.insert(lines.end(), generated.begin(), generated.end());
    auto& f = CreateForm();
    int reported = 0;
    for (const std::string& line : lines) {
        const std::string captionBefore = f.Caption();
        const std::string editBefore = f.Edit1->Text();
        host.depths.clear();
        host.calls.clear();
        f.ProcessLine(line);
        const depth::SentenceKind kind = testsupport::ReferenceKind(line);
        bool agrees = f.Memo1->LineCount() == 0 || testsupport::LastLine(*f.Memo1) == line;
        if (kind == depth::SentenceKind::None) {
            agrees = agrees && host.depths.empty() && f.Caption() == captionBefore && f.Edit1->Text() == editBefore;
        } else {
            const double expected = testsupport::ReferenceDepth(line, kind);
            agrees = agrees && host.depths.size() == 1 &&
                     testsupport::Bits(host.depths[0]) == testsupport::Bits(expected) &&
                     f.Caption() == testsupport::ReferenceCaption(expected) && f.Edit1->Text() == line;
        }
        if (agrees) continue;
        ADD_FAILURE() << "line \"" << line << "\": title \"" << f.Caption() << "\"";
        if (++reported == 10) break;
    }
}

TEST_F(ProcessLineTest, LogHoldsAThousandLinesThenStartsAgain) {
    auto& f = CreateForm();
    const std::string longLine(5000, 'x');  // far beyond an edit control's default text cap in total
    for (int i = 0; i < 1000; ++i) f.ProcessLine(longLine);
    EXPECT_EQ(f.Memo1->LineCount(), 1000);
    f.ProcessLine("line 1001");
    EXPECT_EQ(f.Memo1->LineCount(), 0) << "the line that overflows the log goes too";
    f.ProcessLine("next");
    ASSERT_EQ(f.Memo1->LineCount(), 1);
    EXPECT_EQ(f.Memo1->Line(0), "next");
    // The second filling writes over the storage of the first.
    for (int i = 1; i < 1000; ++i) f.ProcessLine("line " + std::to_string(i));
    ASSERT_EQ(f.Memo1->LineCount(), 1000);
    for (int i = 1; i < 1000; ++i) ASSERT_EQ(f.Memo1->Line(i), "line " + std::to_string(i));
}

TEST_F(ProcessLineTest, LineArrivingDuringDispatchIsLoggedButNotDecoded) {
    auto& f = CreateForm();
    int dispatches = 0;
    vcl::native::SetProcessMessagesHook([&] {
        if (++dispatches == 1) f.ProcessLine("$SDDPT,9.9,0");
    });
    f.ProcessLine("$SDDPT,1.5,0");
    EXPECT_EQ(dispatches, 1) << "the nested line dispatches nothing";
    ASSERT_EQ(host.depths.size(), 1u);
    EXPECT_DOUBLE_EQ(host.depths[0], 1.5);
    EXPECT_EQ(f.Memo1->LineCount(), 2);
    EXPECT_EQ(f.Caption(), "Bathyra 2.01 - Depth = 1.50 m");
    EXPECT_FALSE(unit1::Processing);
}

TEST_F(ProcessLineTest, ResetDuringDispatchLetsANestedLineBeDecoded) {
    auto& f = CreateForm();
    int dispatches = 0;
    vcl::native::SetProcessMessagesHook([&] {
        if (++dispatches == 1) {
            unit1::Processing = false;  // what Start does when its click is dispatched here
            f.ProcessLine("$SDDPT,9.9,0");
        }
    });
    f.ProcessLine("$SDDPT,1.5,0");
    EXPECT_EQ(host.depths, (std::vector<double>{1.5, 9.9}));
    EXPECT_EQ(f.Caption(), "Bathyra 2.01 - Depth = 9.90 m");
    EXPECT_FALSE(unit1::Processing);
}

TEST_F(ProcessLineTest, ErrorWhileDecodingPropagatesWithProcessingCleared) {
    auto& f = CreateForm();
    host.throwOnSetDepth = true;
    EXPECT_THROW(f.ProcessLine("$SDDPT,1.5,0"), std::runtime_error);
    EXPECT_FALSE(unit1::Processing);
    EXPECT_EQ(f.Memo1->LineCount(), 1);
}

}  // namespace
