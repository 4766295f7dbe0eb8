#include "app/textutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "framework/Classes.h"
#include "tests/native/support/text_reference.h"

using namespace testsupport;
using namespace textutil;

namespace {

struct StripCase {
    const char* text;
    const char* leading;
    const char* trailing;
    const char* both;
    bool blank;
};

TEST(TextUtilStrip, RemoveSpacesOnlyAndOnlyAtTheEnds) {
    const StripCase cases[] = {
        {"", "", "", "", true},
        {"   ", "", "", "", true},
        {"  a b  ", "a b  ", "  a b", "a b", false},
        {"\t", "\t", "\t", "\t", false},
        {" \tx\t ", "\tx\t ", " \tx\t", "\tx\t", false},
        {"$SDDBT,1", "$SDDBT,1", "$SDDBT,1", "$SDDBT,1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        EXPECT_EQ(c.leading, StripLeading(c.text));
        EXPECT_EQ(c.trailing, StripTrailing(c.text));
        EXPECT_EQ(c.both, StripBoth(c.text));
        EXPECT_EQ(c.blank, IsBlank(c.text));
    }
}

TEST(TextUtilCase, UpperTurnsOnlyAsciiLettersAndCommaToPointOnlyCommas) {
    EXPECT_EQ("$SDDBT,7.5,M,\xE4\xB5{}`@*0A", ToUpper("$sdDbt,7.5,m,\xE4\xB5{}`@*0a"));
    EXPECT_EQ(std::string("A\0B", 3), ToUpper(std::string_view("a\0b", 3)));
    EXPECT_EQ("1.5.2;.", CommaToPoint("1,5.2;,"));
}

struct FieldCase {
    const char* line;
    int n;
    const char* expected;
};

TEST(TextUtilGetField, CountsCommasAndFallsBackToTheDefault) {
    const char* def = "<def>";
    const FieldCase cases[] = {
        {"$SDDBT,10.2,f,3.11", 1, "$SDDBT"},
        {"$SDDBT,10.2,f,3.11", 2, "10.2"},
        {"$SDDBT,10.2,f,3.11", 4, "3.11"},
        {"$SDDBT,10.2,f,3.11", 5, def},   // too few commas
        {"$SDDBT,10.2,f,3.11,", 5, def},  // present but empty
        {"a,,b", 2, def},
        {"a,   ,b", 2, ""},  // blanks only: empty, not the default
        {"a,  x y  ,b", 2, "x y"},
        {"a,\tM\t", 2, "\tM\t"},
        {"a,1.70,F*30", 3, "F*30"},  // checksum stays with the last field
        {"", 1, def},
        {"  $GP ,x", 1, "$GP"},
        {"a,b", 0, def},
        {"a,b", -3, def},
        {",,,,", 5, def},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("line \"") + c.line + "\" field " + std::to_string(c.n));
        EXPECT_EQ(c.expected, GetField(c.line, c.n, def));
    }
}

struct ValueCase {
    const char* line;
    int n;
    double expected;
};

TEST(TextUtilGetFieldValue, BlanksForeignBytesAndFallsBackOnMissingEmptyOrOverflow) {
    const double def = -777;
    const ValueCase cases[] = {
        {"x,3.5", 2, 3.5},      {"x,3.5", 3, def},    {"x,", 2, def},
        {"x,,7", 2, def},       {"x,abc", 2, 0},  // all bytes blanked: an empty number, not the default
        {"x,   ", 2, 0},        {"x,inf", 2, 0},      {"x,nan", 2, 0},
        {"x,0x10", 2, 0},  // "0 10": only the first number counts
        {"x, 12.5 m", 2, 12.5}, {"x,m12.5", 2, 12.5}, {"x,3.11*4F", 2, 3.11},
        {"x,-2.5e2", 2, -250},  {"x,+4", 2, 4},       {"x,1.2.3", 2, 1.2},
        {"x,12e", 2, 12},       {"x,--5", 2, 0},      {"x,1E999", 2, def},
        {"x,-1E999", 2, def},   {"x,1E-999", 2, 0},   {"x,-777", 2, -777},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("line \"") + c.line + "\" field " + std::to_string(c.n));
        EXPECT_EQ(c.expected, GetFieldValue(c.line, c.n, def));
    }
}

// FieldValue reads the number without copying the field; it must agree
// with blanking the field and handing it to ParseFloat.
TEST(TextUtilFieldValue, AgreesWithParseFloatOfTheBlankedField) {
    const char* fields[] = {"a1.5b2",
                            "*3",
                            " -2e3x",
                            "1e5e",
                            "..5",
                            "+-3",
                            "\xFF"
                            "7.25\xFF",
                            "E5",
                            "4 .5",
                            "1e+",
                            "-.5e-1z",
                            "0.000e999",
                            "12e-9999",
                            "9e00000000000000000000000000030"};
    for (const char* f : fields) {
        SCOPED_TRACE(std::string("field \"") + f + "\"");
        std::string blanked = f;
        for (char& ch : blanked)
            if (std::string_view("+-.0123456789Ee").find(ch) == std::string_view::npos) ch = ' ';
        EXPECT_EQ(ParseFloat(StripBoth(blanked)), FieldValue(f, -777));
    }
}

// A typed number is all number or none: a slip must not read as a part of it.
TEST(TextUtilReadDecimal, TakesTheWholeTextWithPointOrCommaOrNothing) {
    const std::string kHuge = "1" + std::string(400, '0');
    const std::string kTiny = "0." + std::string(400, '0') + "1";
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        std::string text;
        bool read;
        double value;
    } cases[] = {
        {"2.5", true, 2.5}, {" 2,5  ", true, 2.5},     {"-0,25", true, -0.25}, {"12", true, 12},  {".5", true, 0.5},
        {kHuge, true, inf}, {"-" + kHuge, true, -inf}, {kTiny, true, 0},       {"", false, 0},    {"  ", false, 0},
        {"2.5m", false, 0}, {"2 5", false, 0},         {"1e1", false, 0},      {"+1", true, 1},   {"inf", false, 0},
        {"nan", false, 0},  {"1,2,3", false, 0},       {".", false, 0},        {"\t2", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("text \"" + c.text + '"');
        double value = -1;
        EXPECT_EQ(ReadDecimal(c.text, value), c.read);
        if (c.read) {
            EXPECT_EQ(value, c.value);
        }
    }
}

struct ParseCase {
    const char* text;
    double expected;
};

TEST(TextUtilParseFloat, ReadsOneNumberOrItsLongestPrefix) {
    const ParseCase cases[] = {
        {"", 0},
        {"   ", 0},
        {" 2.5 ", 2.5},
        {"2,5", 2.5},
        {"+5", 5},
        {"-.5", -0.5},
        {"5.", 5},
        {"1e3", 1000},
        {"1E+3", 1000},
        {"5.e-3", 0.005},
        {"0006.290", 6.29},
        {"1.7976931348623157E308", std::numeric_limits<double>::max()},
        {"4.9406564584124654E-324", std::numeric_limits<double>::denorm_min()},
        // Partial texts: the longest number at the front.
        {"1e", 1},
        {"1e+", 1},
        {"1.2.3", 1.2},
        {"1,5,3", 1.5},
        {"1 2", 1},
        {"1-2", 1},
        {"--1", 0},
        {"+-1", 0},
        {".", 0},
        {"E5", 0},
        {"-", 0},
        {"x1", 0},
        // Not numbers here, though from_chars would read them.
        {"inf", 0},
        {"-INF", 0},
        {"nan", 0},
        {"0x1p3", 0},
        // Underflow is zero, not an error.
        {"1E-999", 0},
        {"2E-324", 0},
        {"-1e-99999999999999999999", 0},
        {"0E99999", 0},
        {"0.000001e310", 1e304},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        EXPECT_EQ(c.expected, ParseFloat(c.text));
    }
}

TEST(TextUtilParseFloat, LongTextWithDecimalCommaIsReadInFull) {
    const std::string digits(100, '5');
    EXPECT_EQ(ParseFloat("1." + digits), ParseFloat("1," + digits));
    EXPECT_DOUBLE_EQ(1.0 + 5.0 / 9.0, ParseFloat("1," + digits));
}

TEST(TextUtilParseFloat, OverflowThrowsFloatingPointOverflow) {
    for (const char* text : {"1E999", "-1E999", "1.8E308", "1000e306", "1e99999999999999999999", "2,5e400"}) {
        SCOPED_TRACE(std::string("text \"") + text + "\"");
        try {
            ParseFloat(text);
            ADD_FAILURE() << "no error";
        } catch (const vcl::EOverflow& e) {
            EXPECT_STREQ("Floating point overflow", e.what());
        }
    }
}

// Between overflow and underflow the value's own decimal exponent decides:
// the exponent written plus the place of the first significant digit, which
// a text of a million digits moves as far as its exponent.
TEST(TextUtilParseFloat, OverflowOrUnderflowFollowsTheValueNotTheTextLength) {
    const std::string million(1000000, '0');
    const std::string nines(40, '9');
    struct Case {
        std::string text;
        bool overflow;
        double value;  // when it does not overflow
    };
    const Case cases[] = {
        {"0." + million + "1e1000310", true, 0},      {"1" + million + "e-1000400", false, 0},
        {"1" + million + "e-1000100", false, 1e-100}, {"0." + million + "1e1000101", false, 1e100},
        {"-0." + million + "25e" + nines, true, 0},   {"9" + million + "e-" + nines, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 3) + "... " + std::to_string(c.text.size()) + " bytes ..." +
                     c.text.substr(c.text.size() - 12));
        if (c.overflow) {
            EXPECT_THROW(ParseFloat(c.text), vcl::EOverflow);
            EXPECT_EQ(-777, FieldValue(c.text, -777));
        } else {
            EXPECT_EQ(c.value, ParseFloat(c.text));
            EXPECT_EQ(c.value, FieldValue(c.text, -777));
        }
    }
}

struct FormatCase {
    int precision;
    int digits;
    double value;
    const char* expected;
};

TEST(TextUtilFormatFixed, RoundsTheEighteenDigitFormHalfAwayFromZero) {
    const FormatCase cases[] = {
        {20, 2, 2.345, "2.35"},  // 2.34500000000000020
        {20, 2, 3.8, "3.80"},
        {20, 2, -777, "-777.00"},
        {20, 2, 10.2 / 3.2808, "3.11"},
        {20, 2, 0.125, "0.13"},  // exact tie: away from zero, not to even
        {20, 2, -0.125, "-0.13"},
        {20, 2, 2.675, "2.67"},                        // 2.67499999999999982
        {20, 2, 1e15 + 0.125, "1000000000000000.12"},  // the 18-digit form drops the 5
        {20, 2, 9.999, "10.00"},
        {20, 2, -9.999, "-10.00"},
        {20, 2, 0.006, "0.01"},
        {20, 2, 1e-300, "0.00"},
        {20, 0, 2.5, "3"},
        {20, 0, -2.5, "-3"},
        {20, 0, 0.4, "0"},
        {20, 18, 0.1, "0.100000000000000006"},
        {18, 2, 2.345, "2.35"},
        {3, 2, 1234.5678, "1230.00"},  // lower precision rounds first
        {2, 2, 0.996, "1.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("value " + std::to_string(c.value) + " precision " + std::to_string(c.precision) + " digits " +
                     std::to_string(c.digits));
        EXPECT_EQ(c.expected, FormatFixed(c.precision, c.digits, c.value));
    }
}

TEST(TextUtilFormatFixed, MinusOnlyWhenSomethingIsLeftAfterRounding) {
    EXPECT_EQ("0.00", FormatFixed(20, 2, -0.004));
    EXPECT_EQ("0.00", FormatFixed(20, 2, -0.0));
    EXPECT_EQ("0.00", FormatFixed(20, 2, 0.0));
    EXPECT_EQ("-0.01", FormatFixed(20, 2, -0.005));  // -5.00000000000000010e-3
    EXPECT_EQ("0", FormatFixed(20, 0, -0.4));
}

TEST(TextUtilFormatFixed, ExponentNotationFromOneE18AndSpecialValues) {
    const double inf = std::numeric_limits<double>::infinity();
    const FormatCase cases[] = {
        {20, 2, 999999999999999872.0, "999999999999999872.00"},  // largest double below 1E18
        {20, 2, 1e17, "100000000000000000.00"},
        {20, 2, 1e18, "1E18"},
        {20, 2, 1.5e20, "1.5E20"},
        {20, 2, -2.5e30, "-2.5E30"},
        {20, 2, 1.2345678901234567e300, "1.2345678901234567E300"},
        {3, 2, 9.996e17, "1E18"},
        {20, 2, std::nan(""), "NAN"},
        {20, 2, inf, "INF"},
        {20, 2, -inf, "-INF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("expected ") + c.expected);
        EXPECT_EQ(c.expected, FormatFixed(c.precision, c.digits, c.value));
    }
}

}  // namespace
