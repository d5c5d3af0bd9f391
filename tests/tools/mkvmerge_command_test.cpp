// The mkvmerge command of a mux job.

#include <gtest/gtest.h>

#include <functional>

#include "tools/mkvmerge_command.h"

namespace qelvo::tools {
namespace {

using state::MuxJob;
using state::MuxTrack;

// Each track gets the same id, tk_1, even when a job holds several, so the expected commands
// cannot depend on it. An empty lang or name must leave out its option.
MuxTrack track(const char* kind, const char* path, const char* lang = "", const char* name = "") {
    return {"tk_1", kind, path, lang, name};
}

// The job each table row starts from. It has a title, chapters and three tracks, so a row that
// expects a shorter command has to clear them itself. Output uses backslashes and chapters forward
// slashes; both must come out with forward slashes.
MuxJob release() {
    MuxJob j;
    j.id = "draft";
    j.name = "EP01 封装";
    j.output = "D:\\release\\EP01.mkv";
    j.title = "深夜动画 S1 EP01";
    j.chapters = "E:/work/chapters.xml";
    j.tracks = {track("video", "D:\\enc\\EP01.mkv", "jpn"),
                track("subtitle", "D:\\sub\\EP01.ass", "chi", "简体中文"), track("font", "C:\\fonts\\A.ttf")};
    return j;
}

TEST(MkvmergeCommand, Table) {
    struct Case {
        const char* what;
        // Edits the job in place. A nullptr row leaves the function empty, and calling an empty
        // std::function throws, hence the test in the loop.
        std::function<void(MuxJob&)> change;
        std::string command;
    } cases[] = {
        {"release", nullptr,
         R"(mkvmerge -o "D:/release/EP01.mkv" --title "深夜动画 S1 EP01" --language 0:jpn "D:/enc/EP01.mkv" )"
         R"(--language 0:chi --track-name 0:简体中文 "D:/sub/EP01.ass" --attach-file "C:/fonts/A.ttf" )"
         R"(--chapters "E:/work/chapters.xml")"},
        {"no title, no chapters",
         [](auto& j) {
             j.title.reset();
             j.chapters.reset();
             j.tracks = {track("video", "v.mkv", "jpn")};
         },
         R"(mkvmerge -o "D:/release/EP01.mkv" --language 0:jpn "v.mkv")"},
        {"empty title and chapters count as none",
         [](auto& j) {
             // Set but empty, unlike the reset optionals in the row above; both forms must drop
             // --title and --chapters.
             j.title = "";
             j.chapters = "";
             j.tracks = {track("video", "v.mkv")};
         },
         R"(mkvmerge -o "D:/release/EP01.mkv" "v.mkv")"},
        {"track without language or name", [](auto& j) { j.tracks = {track("audio", "D:\\a.flac")}; },
         R"(mkvmerge -o "D:/release/EP01.mkv" --title "深夜动画 S1 EP01" "D:/a.flac" --chapters "E:/work/chapters.xml")"},
        {"name without language",
         [](auto& j) {
             j.title.reset();
             j.chapters.reset();
             j.tracks = {track("audio", "a.flac", "", "Commentary")};
         },
         R"(mkvmerge -o "D:/release/EP01.mkv" --track-name 0:Commentary "a.flac")"},
        {"name with blanks stays one argument",
         [](auto& j) {
             j.title.reset();
             j.chapters.reset();
             // The blank puts quotes around the whole argument, track prefix included: "0:Director
             // Commentary". Without a blank, 0:Commentary stays bare.
             j.tracks = {track("audio", "a.flac", "jpn", "Director Commentary")};
         },
         R"(mkvmerge -o "D:/release/EP01.mkv" --language 0:jpn --track-name "0:Director Commentary" "a.flac")"},
        {"font ignores language and name",
         [](auto& j) {
             j.title.reset();
             j.chapters.reset();
             j.tracks = {track("font", "C:\\f\\B.otf", "jpn", "Font Name")};
         },
         R"(mkvmerge -o "D:/release/EP01.mkv" --attach-file "C:/f/B.otf")"},
        {"title keeps its backslash, paths do not",
         [](auto& j) {
             // A title is text, so A\B is kept, while the chapters path turns into E:/work/ch.xml.
             j.title = "A\\B";
             j.chapters = "E:\\work\\ch.xml";
             j.tracks.clear();
         },
         R"(mkvmerge -o "D:/release/EP01.mkv" --title "A\B" --chapters "E:/work/ch.xml")"},
        {"empty output",
         [](auto& j) {
             // An empty output still yields -o "", whereas an empty title loses its option.
             j.output = "";
             j.title.reset();
             j.chapters.reset();
             j.tracks.clear();
         },
         R"(mkvmerge -o "")"},
    };
    for (const auto& c : cases) {
        // A fresh job per row keeps one row's changes out of the next.
        MuxJob j = release();
        if (c.change) c.change(j);
        EXPECT_EQ(mkvmergeCommand(j, {}), c.command) << c.what;
    }
}

TEST(MkvmergeCommand, CustomPath) {
    MuxJob j;
    j.output = "out.mkv";
    // The configured program path keeps its backslashes, unlike the job's own paths, and is quoted
    // as a whole because it contains a blank.
    EXPECT_EQ(mkvmergeCommand(j, {{"mkvmerge", "C:\\Program Files\\MKVToolNix\\mkvmerge.exe"}}),
              R"("C:\Program Files\MKVToolNix\mkvmerge.exe" -o "out.mkv")");
}

}  // namespace
}  // namespace qelvo::tools
