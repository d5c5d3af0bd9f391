/*
 * Pins down the conversion between milliseconds and the time codes of SRT and ASS. The two formats
 * differ on purpose: SRT keeps a minus sign and reads its fraction as decimal places, while ASS
 * stops at zero and reads its fraction as a count of hundredths. Text without a usable time gives
 * 0 instead of an error.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "lib/subtitle/time_code.h"

namespace qelvo::subtitle {
namespace {

TEST(TimeCode, FormatSrt) {
    struct Case {
        double ms;
        const char* text;
    };
    // Halves round upward, so 2.5 gives 3 and -2.5 gives -2. The value just below 0.5 catches
    // floor(ms + 0.5), where the sum itself rounds to 1. The sign comes from the input, so -0.4
    // prints as minus zero.
    const Case cases[] = {
        {3723004, "01:02:03,004"},    {0, "00:00:00,000"},
        {360000000, "100:00:00,000"}, {-1500, "-00:00:01,500"},
        {2.5, "00:00:00,003"},        {-2.5, "-00:00:00,002"},
        {1999.5, "00:00:02,000"},     {0.49999999999999994, "00:00:00,000"},
        {-0.4, "-00:00:00,000"},      {86400000, "24:00:00,000"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatSrtTime(c.ms), c.text) << c.ms;
}

TEST(TimeCode, ParseSrt) {
    struct Case {
        const char* text;
        double ms;
    };
    // The fraction is filled or cut to three digits: "25" is 250 ms and "1234" is 123. A time is
    // searched for within the text, so "12:00:00:01,000" yields its last three parts. Minutes may
    // exceed 59: 75 * 60000 = 4500000.
    const Case cases[] = {
        {"01:02:03,004", 3723004},
        {"00:00:01.5", 1500},
        {"00:00:02,25", 2250},
        {"00:00:00,05", 50},
        {"00:00:00,500", 500},
        {"00:00:00,1234", 123},
        {"00:75:00,000", 4500000},
        {"-00:00:01,500", 1500},
        {"  \u3000 00:00:04,500 X1:100", 4500},
        {"1:2:3,4", 3723400},
        {"nothing", 0},
        {"", 0},
        {"00:00:01", 0},
        {"00:00:01,", 0},
        {"12:00:00:01,000", 1000},
        {"100:00:00,000", 360000000},
        {"٠١:٠٠:٠٠,٠٠٠", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(parseSrtTime(c.text), c.ms) << c.text;
}

TEST(TimeCode, FormatAss) {
    struct Case {
        double ms;
        const char* text;
    };
    // Rounds to whole milliseconds first and then cuts to hundredths: 4999 stays at 4.99, but
    // 4999.5 becomes 5000 and prints 5.00.
    const Case cases[] = {
        {1500, "00:00:01.50"}, {3723004, "01:02:03.00"}, {-20, "00:00:00.00"},
        {4999, "00:00:04.99"}, {4999.5, "00:00:05.00"},  {360000000, "100:00:00.00"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatAssTime(c.ms), c.text) << c.ms;
}

TEST(TimeCode, ParseAss) {
    struct Case {
        const char* text;
        double ms;
    };
    // The digits after the point are multiplied by 10 whatever their number, so ".5" adds 50 ms
    // and ".123" adds 1230.
    const Case cases[] = {
        {"0:00:01.50", 1500}, {"0:00:01.5", 1050},   {" 1:02:03.00 ", 3723000},
        {"0:00:01,50", 0},    {"0:00:01.123", 2230}, {"junk", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(parseAssTime(c.text), c.ms) << c.text;
}

TEST(TimeCode, NonFiniteTimesFormatWithoutFailing) {
    EXPECT_EQ(formatSrtTime(std::nan("")), "00:00:00,000");
    EXPECT_EQ(formatAssTime(std::nan("")), "00:00:00.00");
    EXPECT_FALSE(formatSrtTime(1e300).empty());
    // 400 digits overflow a double to infinity, which must come back as 0.
    EXPECT_EQ(parseSrtTime(std::string(400, '9') + ":00:00,000"), 0);
}

}  // namespace
}  // namespace qelvo::subtitle
