// Runs the real qelvo-cli on small files and checks exit statuses and output.

#include <gtest/gtest.h>

#include "../common/cli_run.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The result goes into a shell command without quotes, so a fixture directory with a space in its
// path would split into two arguments.
std::string fixture(const char* name) { return std::string(QELVO_FIXTURES) + "/" + name; }

// Gives each test a scratch directory and a way to start the program. googletest builds a new
// object per test, so SetUp and TearDown bracket one test and no file is left for the next.
class Cli : public ::testing::Test {
protected:
    // The process id keeps test processes that run at the same time out of each other's files.
    // Tests within one process reuse the name, which works because they run one after another.
    fs::path dir = fs::temp_directory_path() / ("qelvo-cli-test-" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }

    // args are passed through the shell; the tests use only plain words.
    qelvo::testing::CliResult run(const std::string& args, const std::string& stdinFile = "/dev/null") {
        // With /dev/null as the default, a command that reads standard input meets end of file at
        // once instead of waiting for a terminal.
        return qelvo::testing::runCli(std::string(QELVO_CLI) + " " + args, dir, stdinFile);
    }
};

TEST_F(Cli, ParsePrintsTheDocument) {
    auto r = run("parse " + fixture("one.ass"));
    // Stops here on failure and shows the program's error text; json::parse below would otherwise
    // throw on output that is not JSON.
    ASSERT_EQ(r.status, 0) << r.err;
    auto doc = json::parse(r.out);
    EXPECT_EQ(doc["name"], "one.ass");
    EXPECT_EQ(doc["format"], "ass");
    // A file read from disk belongs to no team and has no stored id, so the keys must be absent,
    // not merely null.
    EXPECT_FALSE(doc.contains("teamId"));
    EXPECT_FALSE(doc.contains("id"));
    ASSERT_EQ(doc["styles"].size(), 1u);
    EXPECT_EQ(doc["styles"][0]["alignment"], 8);
    ASSERT_EQ(doc["events"].size(), 1u);
    EXPECT_EQ(doc["events"][0]["start"], 1000);
    EXPECT_EQ(doc["events"][0]["layer"], 1);
    // The comma belongs to the text although commas also separate the fields of a Dialogue line,
    // and the line break arrives as a real line feed.
    EXPECT_EQ(doc["events"][0]["text"], "Hello, world\nagain");
}

TEST_F(Cli, StandardInputAndGbk) {
    auto r = run("parse -", fixture("gbk.srt"));
    ASSERT_EQ(r.status, 0) << r.err;
    auto doc = json::parse(r.out);
    // Input from "-" has no file name, so the document gets a made-up one whose ending matches the
    // format.
    EXPECT_EQ(doc["name"], "stdin.srt");
    ASSERT_EQ(doc["events"].size(), 1u);
    EXPECT_EQ(doc["events"][0]["text"], "你好，世界");
    EXPECT_FALSE(doc["events"][0].contains("style"));
}

TEST_F(Cli, CheckListsEventsInStartOrder) {
    auto r = run("check " + fixture("two.srt"));
    ASSERT_EQ(r.status, 0) << r.err;
    auto rows = json::parse(r.out);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["start"], 1000);
    // The cue runs from 1000 to 1500 ms, as the scale test below shows, so 20 characters per
    // second means 10 characters in half a second.
    EXPECT_DOUBLE_EQ(rows[0]["cps"].get<double>(), 20);
    EXPECT_EQ(rows[0]["flagged"], true);
    EXPECT_EQ(rows[1]["end"], 6000);
    EXPECT_EQ(rows[1]["longLine"], false);
    EXPECT_EQ(rows[1]["flagged"], false);
}

TEST_F(Cli, ConvertShiftScale) {
    auto ass = run("convert --to ass --bom " + fixture("two.srt"));
    ASSERT_EQ(ass.status, 0) << ass.err;
    // The byte order mark must be the very first output, and the title is the file name without
    // its directory.
    EXPECT_TRUE(ass.out.starts_with("\xEF\xBB\xBF[Script Info]\nTitle: two.srt\n"));
    // SRT has no styles, so the converter has to supply the Default style itself.
    EXPECT_NE(ass.out.find("\nStyle: Default,Microsoft YaHei,48,"), std::string::npos);
    auto srt = run("convert --to srt " + fixture("one.ass"));
    EXPECT_EQ(srt.out, "1\n00:00:01,000 --> 00:00:02,500\nHello, world\nagain\n");
    auto shifted = run("shift -1500 " + fixture("one.ass"));
    // The start, 1000 - 1500, stops at zero while the end becomes 2500 - 1500 = 1000, so the cue
    // gets shorter instead of keeping its length.
    EXPECT_NE(shifted.out.find("Dialogue: 1,00:00:00.00,00:00:01.00,Main,"), std::string::npos)
        << shifted.out;
    auto scaled = run("scale 2 --anchor 1000 " + fixture("two.srt"));
    // The anchor stays in place: the start remains 1000 and the end becomes 1000 + (1500 - 1000) *
    // 2 = 2000. The first 32 characters are the number line (2) and the time line with its line
    // feed (30).
    EXPECT_EQ(scaled.out.substr(0, 32), "1\n00:00:01,000 --> 00:00:02,000\n");
}

TEST_F(Cli, TypesetScriptStaysWhole) {
    std::ifstream in(fixture("typeset.ass"), std::ios::binary);
    std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto same = run("convert --to ass " + fixture("typeset.ass"));
    ASSERT_EQ(same.status, 0) << same.err;
    // Compared byte for byte, so anything the reader does not keep, or the writer spells
    // differently, fails here.
    EXPECT_EQ(same.out, original);
    // A shift moves the times and nothing else, comment lines included.
    std::string want = original;
    // Goes from the latest time to the earliest, because each step replaces the first match only.
    // If 4.00 became 5.00 first, the step for 5.00 could hit that new value and move it twice.
    // Each time must occur in the fixture, since replace throws when find returns npos. The last
    // pair covers a start and an end that are both zero.
    for (auto [from, to] : {std::pair{"00:00:06.50", "00:00:07.50"},
                            {"00:00:05.00", "00:00:06.00"},
                            {"00:00:04.00", "00:00:05.00"},
                            {"00:00:03.45", "00:00:04.45"},
                            {"00:00:02.00", "00:00:03.00"},
                            {"00:00:01.20", "00:00:02.20"},
                            {"00:00:00.00,00:00:00.00", "00:00:01.00,00:00:01.00"}})
        want.replace(want.find(from), std::string_view(from).size(), to);
    auto shifted = run("shift 1000 " + fixture("typeset.ass"));
    EXPECT_EQ(shifted.out, want);
}

// Covers the three ways an encoding is settled: named by option, read from the mark, and refused.
// The temporary streams close at the end of their statements, so the files are complete before the
// program starts.
TEST_F(Cli, Encodings) {
    // Shift-JIS bytes of "お疲れ様です" in one cue; UTF-16LE with its mark.
    std::ofstream(dir / "sjis.srt", std::ios::binary)
        << "1\n00:00:01,000 --> 00:00:02,000\n\x82\xA8\x94\xE6\x82\xEA\x97\x6C\x82\xC5\x82\xB7\n";
    std::string wide = "\xFF\xFE";
    // An ASCII character in UTF-16LE is its own byte followed by a zero. The braces make append
    // take both chars; a C string would end at the zero.
    for (char c : std::string("1\n00:00:01,000 --> 00:00:02,000\n")) wide.append({c, '\0'});
    // The line feed is the low byte of the last unit, and push_back adds its zero high byte.
    wide.append("\x60\x4F\x7D\x59\n", 5).push_back('\0');  // 你好
    std::ofstream(dir / "utf16.srt", std::ios::binary) << wide;
    auto sjis = run("parse --encoding shift_jis " + (dir / "sjis.srt").string());
    ASSERT_EQ(sjis.status, 0) << sjis.err;
    EXPECT_EQ(json::parse(sjis.out)["events"][0]["text"], "お疲れ様です");
    auto utf16 = run("parse " + (dir / "utf16.srt").string());
    ASSERT_EQ(utf16.status, 0) << utf16.err;
    EXPECT_EQ(json::parse(utf16.out)["events"][0]["text"], "你好");
    auto unknown = run("parse --encoding latin1 " + (dir / "sjis.srt").string());
    // A bad option value has its own exit status, 2, and the message lists the accepted names.
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("--encoding must be one of UTF-8, UTF-16LE"), std::string::npos)
        << unknown.err;
}

TEST_F(Cli, RandomBytesNeverFail) {
    // A fixed seed makes every run produce the same bytes, so a failure can be repeated.
    std::mt19937 rng(20261215);
    // Fragments that single random bytes would hardly ever spell, so that the input gets past the
    // format checks and into the parsers. A mark, a lone GBK lead byte and 0xFF disturb the
    // decoding as well.
    const std::string pieces[] = {"-->",
                                  "\n",
                                  "\r\n",
                                  "[Events]\n",
                                  "Format: Text,Start\n",
                                  "Dialogue: ",
                                  ",",
                                  ":",
                                  "0",
                                  "1",
                                  "\xEF\xBB\xBF",
                                  "\xC4",
                                  "\xFF",
                                  "{",
                                  "\\N",
                                  "[V4 Styles]\nStyle:"};
    for (int round = 0; round < 4; ++round) {
        std::string bytes;
        // About two steps in three add one random byte, the others a whole fragment.
        for (int i = 0; i < 400; ++i)
            bytes += rng() % 3 ? std::string(1, static_cast<char>(rng())) : pieces[rng() % std::size(pieces)];
        // The name has no extension, so it gives no hint of the format.
        std::ofstream(dir / "in", std::ios::binary) << bytes;
        for (const char* cmd :
             {"parse", "check", "convert --to ass", "convert --to srt", "shift -100", "scale 1.5"}) {
            auto r = run(std::string(cmd) + " " + (dir / "in").string());
            EXPECT_EQ(r.status, 0) << cmd << ": " << r.err;
            if (std::string(cmd) == "parse" || std::string(cmd) == "check") {
                // json::accept also rejects invalid UTF-8, so broken input bytes must have been
                // replaced before they reach the output.
                EXPECT_TRUE(json::accept(r.out)) << cmd;
            }
        }
    }
}

}  // namespace
