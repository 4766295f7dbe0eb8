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
        "",            // empty
        "   ",         // blanks only
        "abc",         //
        "12a",         // trailing characters
        "42 ",         // trailing blank
        "4 2",         //
        "- 5",         // blank after the sign
        "+",           //
        "-",           //
        "--5",         //
        "$",           // prefix without digits
        "0x",          //
        "$G",          //
        "0x1g",        //
        "1.5",         //
        "1e3",         //
        "\t5",         // only spaces count as leading blanks
        "2147483648",  // one beyond the range
        "-2147483649", //
        "99999999999999999999",
        "$80000000",   // hex is bounded like decimal
        "$FFFFFFFF",   //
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
