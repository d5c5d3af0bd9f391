// The subtitle editor's rules: time-code fields, derived cells, new lines,
// paste names, the timing tools' inputs and the export files.
#include "views/editor/editor_rules.h"
#include "lib/subtitle/ass.h"
#include "lib/subtitle/srt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace qelvo::views::editor {
namespace {

using state::SubtitleDoc;
using state::SubtitleEvent;

// Leaves the two optional fields at the end unset, so a line has no style unless a test gives it
// one.
SubtitleEvent line(std::string id, double start, double end, std::string text = "x") {
    return {std::move(id), start, end, std::move(text), std::nullopt, std::nullopt};
}

// Digits after the separator count as whole milliseconds, not as a decimal fraction: "00:00:01,5"
// is 1000 + 5 = 1005, not 1500. Minutes and seconds may pass 59, so "0:75:99,0" is 75 * 60 + 99 =
// 4599 seconds. Hours take at most two digits and milliseconds one to three; blanks around the
// code, the no-break space included, are dropped.
TEST(TimeCodeField, AcceptsTheFormAndReadsDigitsAsMilliseconds) {
    struct Case {
        const char* text;
        std::optional<double> ms;
    } cases[] = {
        {"00:00:01,5", 1005},
        {"00:00:01,005", 1005},
        {"01:02:03,4", 3723004},
        {"1:2:3.45", 3723045},
        {"0:75:99,0", 4599000},
        {"  00:00:02,500 \n", 2500},
        {"\u00a000:00:02,500", 2500},
        {"99:59:59,999", 359999999},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"00:00:01", std::nullopt},
        {"00:00:01,", std::nullopt},
        {"00:00:01,1234", std::nullopt},
        {"000:00:01,000", std::nullopt},
        {"00:00:01;000", std::nullopt},
        {"00:00:01,0x", std::nullopt},
        {"-0:00:01,000", std::nullopt},
        {"00:00:01,000 00:00:02,000", std::nullopt},
        {"0:0:1.1", 1001},
    };
    // Compares optionals, so a refused text must give no value at all; a 0 would fail.
    for (const auto& c : cases) EXPECT_EQ(parseTimeCodeField(c.text), c.ms) << c.text;
}

TEST(LineCells, DurationAndWarningTag) {
    // The reading speed may reach 18 characters a second but not 19, and override tags such as
    // {\b1} are not counted. Length is judged per line of text: 19 ideographs in one line are
    // flagged even at 1.9 a second, but pass when broken into 9 and 10. An end at or before the
    // start gives a dash and no warning.
    struct Case {
        double start, end;
        std::string text;
        std::string duration;
        bool flagged;
        std::string tag;
    } cases[] = {
        {0, 3500, "hello", "3.50s", false, ""},
        {5000, 5000, "x", "—", false, ""},
        {6000, 5000, "x", "—", false, ""},
        {0, 1000, std::string(19, 'a'), "1.00s", true, "CPS 19.0"},
        {0, 1000, std::string(18, 'a'), "1.00s", false, ""},
        {0, 10000, "一二三四五六七八九十一二三四五六七八九", "10.00s", true, "行长 "},
        {0, 1000, "一二三四五六七八九十一二三四五六七八九", "1.00s", true, "行长 CPS 19.0"},
        {0, 10000, "一二三四五六七八九\n十一二三四五六七八九", "10.00s", false, ""},
        {0, 1000, "{\\b1}" + std::string(18, 'a'), "1.00s", false, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(durationText(c.start, c.end), c.duration) << c.text;
        auto w = lineWarning(c.text, c.start, c.end);
        EXPECT_EQ(w.flagged, c.flagged) << c.text;
        EXPECT_EQ(w.tag, c.tag) << c.text;
    }
}

// Line a ends before it starts, which must not matter, as only starts are compared. The starts 0,
// 1000, 3000, 3000 give d, b, a, c, with a before c because it stands first in the document.
TEST(SortedLines, ByStartEqualStartsInDocumentOrderRecordsShared) {
    state::SharedList<SubtitleEvent> events{line("a", 3000, 1000), line("b", 1000, 2000),
                                            line("c", 3000, 4000), line("d", 0, 500)};
    auto sorted = sortedLines(events);
    std::string order;
    for (const auto& e : sorted) order += e.id;
    EXPECT_EQ(order, "dbac");
    EXPECT_EQ(sorted.row(0), events.row(3));
    EXPECT_EQ(events[0].id, "a");  // the document keeps its order
}

// The three-argument sortedLines also takes the earlier list and its sorted result. Whatever
// changed in between, its answer must match sorting the new list from scratch.
TEST(SortedLines, AfterAChangeAgreesWithAFullSort) {
    const state::SharedList<SubtitleEvent> before{line("a", 3000, 4000), line("b", 1000, 2000),
                                                  line("c", 3000, 5000), line("d", 0, 500)};
    const auto sortedBefore = sortedLines(before);
    using Change = std::function<void(state::SharedList<SubtitleEvent>&)>;
    struct Case {
        const char* what;
        Change change;
    } cases[] = {
        {"text of one line", [](auto& l) { l.update(2, [](SubtitleEvent& e) { e.text = "typed"; }); }},
        {"text of two lines",
         [](auto& l) {
             l.update(0, [](SubtitleEvent& e) { e.text = "1"; });
             // Changes an end only, so the order must stay as it was.
             l.update(3, [](SubtitleEvent& e) { e.end = 900; });
         }},
        {"a start moves a line", [](auto& l) { l.update(3, [](SubtitleEvent& e) { e.start = 9000; }); }},
        {"a start ties", [](auto& l) { l.update(1, [](SubtitleEvent& e) { e.start = 3000; }); }},
        {"a line added", [](auto& l) { l.push_back(line("e", 500, 600)); }},
        {"a line removed", [](auto& l) { l.erase(1); }},
        {"nothing", [](auto&) {}},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case: changes must not pile up, and `before` has to remain the
        // list that `sortedBefore` was made from.
        auto events = before;
        c.change(events);
        auto quick = sortedLines(events, before, sortedBefore);
        auto full = sortedLines(events);
        // Stops here on a mismatch, so the loop below cannot read past the shorter list.
        ASSERT_EQ(quick.size(), full.size()) << c.what;
        for (std::size_t i = 0; i < full.size(); ++i)
            EXPECT_EQ(quick.row(i), full.row(i)) << c.what << " at " << i;
    }
}

// A new line starts where the last one in the document ends and lasts 2000 ms. Here that is 5000
// to 7000, although another line runs until 60000. An empty document gives 0 to 2000 and no style.
TEST(NewLine, FollowsTheLastLineInDocumentOrder) {
    SubtitleDoc empty;
    auto first = newLine(empty);
    EXPECT_EQ(first.start, 0);
    EXPECT_EQ(first.end, 2000);
    EXPECT_FALSE(first.style);
    EXPECT_EQ(first.text, "");
    EXPECT_EQ(first.id.rfind("id_", 0), 0u);

    SubtitleDoc doc;
    doc.events = {line("late", 50000, 60000), line("last", 3000, 5000)};
    doc.styles = {subtitle::defaultStyle(), {"Sign", "Arial", 30, "&H00000000", false, false, 8}};
    auto next = newLine(doc);
    EXPECT_EQ(next.start, 5000);
    EXPECT_EQ(next.end, 7000);
    EXPECT_EQ(next.style, "Default");
    // Two calls on the same unchanged document must still give different ids.
    EXPECT_NE(next.id, newLine(doc).id);
}

TEST(ImportAndTools, PasteNameNumberFieldsAndScaleFactor) {
    struct Paste {
        const char* text;
        const char* name;
    } pastes[] = {{"  \n[Script Info]", "pasted.ass"},
                  {"[Events]", "pasted.ass"},
                  {"1\n00:00:01,000", "pasted.srt"},
                  {"", "pasted.srt"}};
    // Blanks before the first section header are skipped; text without such a header, even empty
    // text, is named as SRT.
    for (const auto& p : pastes) EXPECT_EQ(pastedName(p.text), p.name) << p.text;

    struct Number {
        const char* text;
        double value;
    } numbers[] = {{"", 0},    {"  ", 0},   {"-250", -250}, {"1.05", 1.05}, {"1e3", 1000},
                   {"abc", 0}, {"12px", 0}, {"inf", 0},     {"nan", 0}};
    // The whole text must be a finite number, or the field counts as 0: "12px" gives 0, not 12.
    for (const auto& n : numbers) EXPECT_EQ(numberFieldValue(n.text), n.value) << n.text;

    struct Factor {
        double factor;
        bool accepted;
    } factors[] = {{1, true},   {0.5, true},  {25.0 / 23.976, true}, {0, false},
                   {-1, false}, {NAN, false}, {INFINITY, false}};
    // A factor must be finite and above zero. NAN needs its own row because every ordered
    // comparison with it is false.
    for (const auto& f : factors) EXPECT_EQ(acceptedScaleFactor(f.factor), f.accepted) << f.factor;
}

TEST(Export, BaseNamesFilesAndTheBox) {
    struct Base {
        const char* name;
        const char* base;
    } bases[] = {{"ep01.final.srt", "ep01.final"},
                 {".srt", "subtitle"},
                 {"noext", "noext"},
                 {"name.", "name."},
                 {"", "subtitle"},
                 {"sample.srt", "sample"},
                 {"第1话.ass", "第1话"}};
    // Only the last extension is cut, so "ep01.final.srt" keeps ".final". A dot with nothing after
    // it stays, and a name left empty becomes "subtitle".
    for (const auto& b : bases) EXPECT_EQ(exportBaseName(b.name), b.base) << b.name;

    SubtitleDoc doc;
    doc.name = "sample.srt";
    doc.format = "srt";
    // Stored out of time order on purpose, to show below which order an export uses.
    doc.events = {line("b", 2000, 3000, "second"), line("a", 0, 1000, "first")};

    auto srt = exportFile(doc, "srt");
    EXPECT_EQ(srt.name, "sample.srt");
    EXPECT_EQ(srt.bytes, "\xEF\xBB\xBF" + subtitle::writeSrt(doc.events));

    // A document without styles gets the default one only in the ASS download.
    auto ass = exportFile(doc, "ass");
    EXPECT_EQ(ass.name, "sample.ass");
    // Must hold before the next line cuts three bytes, the length of the UTF-8 byte order mark.
    ASSERT_EQ(ass.bytes.rfind("\xEF\xBB\xBF", 0), 0u);
    auto reread = subtitle::parseAss(ass.bytes.substr(3));
    ASSERT_EQ(reread.styles.size(), 1u);
    EXPECT_EQ(reread.styles[0].name, "Default");
    ASSERT_EQ(reread.events.size(), 2u);
    // The document holds "second" at 2000 ms ahead of "first" at 0, yet the earlier line is read
    // back first.
    EXPECT_EQ(reread.events[0].text, "first");

    // The text form has no byte order mark, unlike the file, and follows `doc.format` rather than
    // an argument.
    EXPECT_EQ(exportText(doc), subtitle::writeSrt(doc.events));
    doc.format = "ass";
    EXPECT_EQ(exportText(doc).find("\nStyle:"), std::string::npos);
    EXPECT_NE(exportFile(doc, "ass").bytes.find("\nStyle: Default"), std::string::npos);
    EXPECT_EQ(doc.format, "ass");  // exporting changes nothing
}

}  // namespace
}  // namespace qelvo::views::editor
