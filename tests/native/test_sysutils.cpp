#include "framework/Classes.h"
#include "framework/SysUtils.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

struct Valid {
    const char* text;
    std::int32_t value;
};

TEST(StrToInt, AcceptsDecimalAndHexWithBlanksAndSign) {
    const Valid cases[] = {
        {"0", 0},
        {"42", 42},
        {"   42", 42},
        {"+7", 7},
        {"-20", -20},
        {" -20", -20},
        {"0007", 7},
        {"000000000000000000001", 1},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"$1F", 31},
        {"$ff", 255},
        {"0x10", 16},
        {"0XaB", 171},
        {"-$10", -16},
        {"$7FFFFFFF", 2147483647},
        {"-0x80000000", INT32_MIN},
    };
    for (const Valid& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(vcl::StrToInt(c.text), c.value);
    }
}

TEST(StrToInt, RejectsEverythingElseWithTheTextVerbatim) {
    const char* cases[] = {
        "",             // empty
        "   ",          // blanks only
        "abc",          //
        "12a",          // trailing characters
        "42 ",          // trailing blank
        "4 2",          //
        "- 5",          // blank after the sign
        "+",            //
        "-",            //
        "--5",          //
        "$",            // prefix without digits
        "0x",           //
        "$G",           //
        "0x1g",         //
        "1.5",          //
        "1e3",          //
        "\t5",          // only spaces count as leading blanks
        "2147483648",   // one beyond the range
        "-2147483649",  //
        "99999999999999999999",
        "$80000000",  // hex is bounded like decimal
        "$FFFFFFFF",  //
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        try {
            vcl::StrToInt(text);
            ADD_FAILURE() << "accepted";
        } catch (const vcl::EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + std::string(text) + "' is not a valid integer value");
        }
    }
}

TEST(IntToStr, WritesDecimal) {
    EXPECT_EQ(vcl::IntToStr(0), "0");
    EXPECT_EQ(vcl::IntToStr(-20), "-20");
    EXPECT_EQ(vcl::IntToStr(INT32_MIN), "-2147483648");
    EXPECT_EQ(vcl::IntToStr(INT64_MAX), "9223372036854775807");
}

}  // namespace

namespace {

TEST(MulDiv, RoundsHalfAwayFromZeroAndReportsWhatWin32Reports) {
    struct Case {
        int number, numerator, denominator, result;
    };
    const Case cases[] = {
        {11, 144, 96, 17},    // 16.5 up
        {-11, 144, 96, -17},  // -16.5 away from zero
        {261, 144, 96, 392},  // 391.5
        {9, 120, 96, 11},     // 11.25 down
        {13, 120, 96, 16},    // 16.25
        {428, 96, 96, 428},
        {0, 144, 96, 0},
        {7, 3, -2, -11},                 // -10.5
        {2147483647, 2, 2, 2147483647},  // the product is taken in 64 bits
        {2147483647, 3, 2, -1},          // does not fit
        {5, 1, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.number << " * " << c.numerator << " / " << c.denominator);
        EXPECT_EQ(vcl::MulDiv(c.number, c.numerator, c.denominator), c.result);
    }
}

}  // namespace
