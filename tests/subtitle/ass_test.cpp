/*
 * Checks the ASS reader and writer, the colour conversions and the choice between the ASS and SRT
 * readers. Reading is lenient: missing or unusable fields get defaults, and the column list of the
 * events section decides which field is which. Writing sorts events by start time and cuts times
 * to hundredths of a second, so a round trip keeps the text and styles but may change the order
 * and lose the last millisecond digit.
 */
#include <gtest/gtest.h>

#include "lib/subtitle/ass.h"
#include "lib/subtitle/ass_colour.h"
#include "lib/subtitle/read_text.h"

namespace qelvo::subtitle {
namespace {

using state::SubStyle;
using state::SubtitleDoc;
using state::SubtitleEvent;

constexpr const char* eventsFormat =
    "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";

// Compares field by field, so a reader default that differs in a single field is noticed.
bool sameStyle(const SubStyle& a, const SubStyle& b) {
    return a.name == b.name && a.fontname == b.fontname && a.fontsize == b.fontsize &&
           a.primaryColour == b.primaryColour && a.bold == b.bold && a.italic == b.italic &&
           a.alignment == b.alignment;
}

TEST(AssColour, Conversions) {
    struct Case {
        const char* in;
        const char* out;
    };
    // The colour bytes are reversed behind a zero alpha: FF 80 00 becomes 00 80 FF. The # may be
    // missing and the digits keep their case, but anything other than six hex digits gives white.
    const Case to[] = {{"#FF8000", "&H000080FF"}, {"#aBcDeF", "&H00eFcDaB"}, {"ff8000", "&H000080ff"},
                       {"#abc", "&H00FFFFFF"},    {"red", "&H00FFFFFF"},     {"#GG0000", "&H00FFFFFF"},
                       {"", "&H00FFFFFF"}};
    for (const auto& c : to) EXPECT_EQ(toAssColour(c.in), c.out) << c.in;
    // The last six digits are reversed back and the alpha is dropped, so &H80FFFFFF is plain
    // white. A trailing & makes the value unreadable and also gives white.
    const Case from[] = {{"&H000080FF", "#FF8000"},  {"&H80FFFFFF", "#FFFFFF"}, {"&HFFFFFF", "#FFFFFF"},
                         {"&H000080FF&", "#FFFFFF"}, {"&H0000ab12", "#12ab00"}, {"000080FF", "#FF8000"}};
    for (const auto& c : from) EXPECT_EQ(fromAssColour(c.in), c.out) << c.in;
}

TEST(AssRead, StyleLines) {
    struct Case {
        const char* line;
        SubStyle want;
    };
    // Alignment is the nineteenth field. A blank font becomes Arial, a blank colour white, and a
    // size or alignment of 0 becomes 48 or 2. Numbers are read up to the first unusable character,
    // so 48.5 gives 48 and 7x gives 7; a negative size is kept and an oversized one stops at the
    // largest int.
    const Case cases[] = {
        {"Style: "
         "Main,Arial,60,&H0000FFFF,&H000000FF,&H00000000,&H00000000,-1,0,0,0,100,100,0,0,1,2,0,8,20,20,20,1",
         {"Main", "Arial", 60, "&H0000FFFF", true, false, 8}},
        {"Style: , ,48.5, ,x,x,x,0,-1", {"", "Arial", 48, "&H00FFFFFF", false, true, 2}},
        {"Style: A,B,0,C,x,x,x,x,x,x,x,x,x,x,x,x,x,x,0", {"A", "B", 48, "C", false, false, 2}},
        {"Style: A,B,-5,C,x,x,x,x,x,x,x,x,x,x,x,x,x,x,7x", {"A", "B", -5, "C", false, false, 7}},
        {"Style: A,B,99999999999,C", {"A", "B", 2147483647, "C", false, false, 2}},
    };
    for (const auto& c : cases) {
        auto doc = parseAss(std::string("[V4+ Styles]\n") + c.line + "\n");
        ASSERT_EQ(doc.styles.size(), 1u) << c.line;
        EXPECT_TRUE(sameStyle(doc.styles[0], c.want)) << c.line;
    }
}

TEST(AssRead, DefaultStyleWhenNoneUsable) {
    // The first line has three fields where four are the least accepted, the second text is empty,
    // and the third has its style in the wrong section.
    for (const char* text : {"[V4+ Styles]\nStyle: A,B,C\n", "", "[Script Info]\nStyle: A,B,48,C\n"}) {
        auto doc = parseAss(text);
        ASSERT_EQ(doc.styles.size(), 1u) << text;
        EXPECT_TRUE(sameStyle(doc.styles[0], defaultStyle())) << text;
    }
}

TEST(AssRead, SsaStylesGetAlignmentTwo) {
    // This line has 18 fields, so there is no nineteenth to read an alignment from, and the 6
    // further up is not taken for it. Bold is the eighth field here too.
    auto doc = parseAss(
        "[V4 Styles]\nStyle: Old,Arial,20,16777215,65535,65535,-2147483640,-1,0,1,2,2,6,30,30,30,0,0\n");
    ASSERT_EQ(doc.styles.size(), 1u);
    EXPECT_EQ(doc.styles[0].alignment, 2);
    EXPECT_TRUE(doc.styles[0].bold);
}

TEST(AssRead, DialogueLines) {
    auto doc =
        parseAss(std::string("[Events]\nDialogue: 0,0:00:00.00,0:00:01.00,Default,,0,0,0,,too early\n") +
                 eventsFormat +
                 "Dialogue: 0,0:00:01.00,0:00:02.50,Default,,0,0,0,,Hello, world\\Nagain\n"
                 "Dialogue: 3x,0:00:03.00,0:00:04.00,,,0,0,0,,{\\an8}a\\nb\\hc\\\\Nd  \r\n"
                 "Comment: 0,0:00:05.00,0:00:06.00,Default,,0,0,0,,a note\n"
                 "Dialogue: ,0:00:07.00\n"
                 "[Fonts]\n"
                 "Dialogue: 1,0:00:08.00,0:00:09.00,S,,0,0,0,,not events\n");
    // The first line comes before any Format line and is dropped, and the one under [Fonts] is
    // outside the events; the other four stay, even the one that ends after its start time.
    ASSERT_EQ(doc.events.size(), 4u);
    const SubtitleEvent& a = doc.events[0];
    EXPECT_EQ(a.start, 1000);
    EXPECT_EQ(a.end, 2500);
    EXPECT_EQ(a.style, "Default");
    EXPECT_EQ(a.layer, 0);
    EXPECT_EQ(a.text, "Hello, world\nagain");
    EXPECT_EQ(a.id.substr(0, 2), "a_");
    EXPECT_EQ(doc.events[1].style, "Default");
    EXPECT_EQ(doc.events[1].layer, 3);
    // Both \N and \n become line breaks, while \h and the override block stay as written. In \\N
    // the first backslash is kept and the rest is still a break. Trailing blanks and the carriage
    // return are cut.
    EXPECT_EQ(doc.events[1].text, "{\\an8}a\nb\\hc\\\nd");
    EXPECT_FALSE(a.comment);
    EXPECT_EQ(doc.events[2].comment, true);  // kept in its place, marked
    EXPECT_EQ(doc.events[2].text, "a note");
    EXPECT_EQ(doc.events[3].start, 7000);
    EXPECT_EQ(doc.events[3].text, "");
    EXPECT_EQ(doc.name, "imported.ass");
    EXPECT_EQ(doc.format, "ass");
    EXPECT_FALSE(doc.teamId);
}

TEST(AssRead, ColumnListIsNamedAndOutlivesSections) {
    auto doc = parseAss(
        "[Events]\nFormat: TEXT , Start,End\n[Other]\n[events]\n"
        "Dialogue: a, b,0:00:01.00,0:00:02.00\n"
        "[EVENTS]\nFormat: Start, End\nDialogue: 0:00:03.00,0:00:04.00,last field\n");
    // Column and section names match in any case, and the list survives [Other]. Text takes the
    // rest of the line from its column on, even when other columns follow, so those fields are
    // read twice. A list without Text, as in the second event, uses the last field.
    ASSERT_EQ(doc.events.size(), 2u);
    EXPECT_EQ(doc.events[0].text, " a, b,0:00:01.00,0:00:02.00");  // not trimmed
    EXPECT_EQ(doc.events[0].start, 0);                             // the start column holds " b"
    EXPECT_EQ(doc.events[0].end, 1000);
    EXPECT_EQ(doc.events[0].layer, 0);
    EXPECT_EQ(doc.events[1].start, 3000);
    EXPECT_EQ(doc.events[1].text, "last field");
}

// Style and layer are optional so that a test can leave them unset and see what the writer puts in
// their place.
SubtitleEvent event(double start, double end, std::string text, std::optional<std::string> style,
                    std::optional<int> layer) {
    SubtitleEvent e;
    e.id = "id_x";
    e.start = start;
    e.end = end;
    e.text = std::move(text);
    e.style = std::move(style);
    e.layer = layer;
    return e;
}

TEST(AssWrite, Script) {
    SubtitleDoc doc;
    doc.name = "ep01.ass";
    doc.format = "ass";
    doc.styles = {defaultStyle(), SubStyle{"Sign", "Noto", 30, "&H0000FFFF", true, true, 0}};
    // Given out of order to show the sorting. 4999 is written as 04.99, cut and not rounded, and
    // an unset or empty style becomes Default.
    doc.events = {event(4999, 6000.5, "b\nB", std::nullopt, std::nullopt), event(1000, 2000, "a", "", -1)};
    EXPECT_EQ(
        writeAss(doc),
        "[Script Info]\nTitle: ep01.ass\nScriptType: v4.00+\nWrapStyle: 2\nScaledBorderAndShadow: yes\n\n"
        "[V4+ Styles]\n"
        "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, "
        "Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, "
        "Alignment, MarginL, MarginR, MarginV, Encoding\n"
        "Style: Default,Microsoft YaHei,48,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,"
        "1,2,0,2,20,20,20,1\n"
        "Style: Sign,Noto,30,&H0000FFFF,&H000000FF,&H00000000,&H00000000,-1,-1,0,0,100,100,0,0,1,2,0,2,20,"
        "20,20,1\n\n"
        "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
        "Dialogue: -1,00:00:01.00,00:00:02.00,Default,,0,0,0,,a\n"
        "Dialogue: 0,00:00:04.99,00:00:06.00,Default,,0,0,0,,b\\NB\n");
    // The writer adds no default style of its own, whereas the reader does.
    doc.styles.clear();
    doc.events.clear();
    std::string noStyles = writeAss(doc);
    EXPECT_EQ(noStyles.find("\nStyle:"), std::string::npos);
    EXPECT_TRUE(noStyles.ends_with("Effect, Text\n"));
}

TEST(AssRoundTrip, KeptFieldsSurvive) {
    SubtitleDoc doc;
    doc.name = "x";
    doc.format = "ass";
    doc.styles = {SubStyle{"Main", "思源黑体", 52, "&H0000FFFF", true, false, 8}, defaultStyle()};
    doc.events = {event(1234, 5678, "{\\b1}一\n二, 三\\h", "Main", 2), event(0, 10, "", "Default", 0)};
    auto back = readSubtitleText(writeAss(doc), "given.ass");
    EXPECT_EQ(back.name, "given.ass");
    ASSERT_EQ(back.styles.size(), 2u);
    EXPECT_TRUE(sameStyle(back.styles[0], doc.styles[0]));
    EXPECT_TRUE(sameStyle(back.styles[1], doc.styles[1]));
    ASSERT_EQ(back.events.size(), 2u);
    // The event at 0 was second in the document and comes back first. 1234 is written as 1.23 s
    // and returns as 1230, 5678 as 5670.
    EXPECT_EQ(back.events[0].start, 0);
    EXPECT_EQ(back.events[0].end, 10);
    EXPECT_EQ(back.events[1].start, 1230);
    EXPECT_EQ(back.events[1].end, 5670);
    EXPECT_EQ(back.events[1].text, doc.events[0].text);
    EXPECT_EQ(back.events[1].style, "Main");
    EXPECT_EQ(back.events[1].layer, 2);
}

TEST(ReadText, FormatByLeadingBracket) {
    struct Case {
        std::string text;
        const char* format;
        std::size_t styles;
    };
    // Spaces, tabs, line breaks, U+3000 and U+FEFF are skipped before the first character is
    // judged, but U+200B is not, so it hides the bracket. ASS documents get the default style, SRT
    // ones none.
    const Case cases[] = {
        {" \t\u3000\uFEFF\n[Script Info]", "ass", 1},
        {"[", "ass", 1},
        {"", "srt", 0},
        {"x[Script Info]", "srt", 0},
        {"\u200B[Script Info]", "srt", 0},
    };
    for (const auto& c : cases) {
        auto doc = readSubtitleText(c.text, "name.srt");
        EXPECT_EQ(doc.format, c.format) << c.text;
        EXPECT_EQ(doc.name, "name.srt");
        EXPECT_EQ(doc.styles.size(), c.styles);
        EXPECT_TRUE(doc.events.empty());
        EXPECT_FALSE(doc.teamId);
    }
}

}  // namespace
}  // namespace qelvo::subtitle
