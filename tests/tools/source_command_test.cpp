// Extraction commands per job tool, for Windows exactly as the source view
// shows them, and the Linux drive form.

#include <gtest/gtest.h>

#include "tools/source_command.h"

namespace qelvo::tools {
namespace {

using state::SourceJob;

// The last three arguments default to no value rather than to an empty string, so a row can test a
// missing title or track list separately from an empty one.
SourceJob job(const char* tool, const char* source, const char* out, std::optional<std::string> title = {},
              std::optional<std::string> audio = {}, std::optional<std::string> subtitles = {}) {
    SourceJob j;
    j.tool = tool;
    j.sourcePath = source;
    j.outDir = out;
    j.titleId = std::move(title);
    j.audioTracks = std::move(audio);
    j.subtitleTracks = std::move(subtitles);
    return j;
}

// For this tool the builder returns a sentence for the user instead of a command, and the test
// compares it in full.
const char* anydvd = "AnyDVD HD 在后台实时解密，无需命令行；插入光盘后直接用 MakeMKV / eac3to 读取即可。";

// One row: the job, the exact command expected for it, and a label printed when they differ.
struct Case {
    const char* what;
    SourceJob job;
    std::string command;
};

TEST(SourceCommand, Windows) {
    // A makemkv source is sorted by its form. One character and a colon, blanks trimmed, is a
    // drive and gives disc:0 whatever the letter, so both E: and " D: " do; DE: is too long and
    // becomes file:. An .iso ending in either case gives iso:. A missing or empty title becomes
    // "all" for makemkv, but eac3to simply leaves a missing title out.
    const Case cases[] = {
        {"seed job", job("makemkv", "E:", "E:/raw/vol1", "0"), R"(makemkvcon mkv disc:0 0 "E:/raw/vol1")"},
        {"iso", job("makemkv", "D:\\iso\\VOL1.ISO", "D:\\raw", "0"),
         R"(makemkvcon mkv iso:"D:/iso/VOL1.ISO" 0 "D:/raw")"},
        {"folder", job("makemkv", "D:\\BDMV", "D:\\raw", "0"), R"(makemkvcon mkv file:"D:/BDMV" 0 "D:/raw")"},
        {"empty title", job("makemkv", "D:\\BDMV", "D:\\raw", ""),
         R"(makemkvcon mkv file:"D:/BDMV" all "D:/raw")"},
        {"no title", job("makemkv", "D:\\BDMV", "D:\\raw"), R"(makemkvcon mkv file:"D:/BDMV" all "D:/raw")"},
        {"drive in blanks", job("makemkv", " D: ", "D:\\raw", "2"), R"(makemkvcon mkv disc:0 2 "D:/raw")"},
        {"digit and underscore drives", job("makemkv", "_:", "x", "1"), R"(makemkvcon mkv disc:0 1 "x")"},
        {"not a drive", job("makemkv", "DE:", "x", "1"), R"(makemkvcon mkv file:"DE:" 1 "x")"},
        {"device path stays a path on Windows", job("makemkv", "/dev/sr0", "x"),
         R"(makemkvcon mkv file:"/dev/sr0" all "x")"},
        {"empty paths", job("makemkv", "", ""), R"(makemkvcon mkv file:"" all "")"},
        {"eac3to", job("eac3to", "D:\\BDMV", "D:\\raw", "1", "2:eng", "3:chi"),
         R"(eac3to "D:/BDMV" 1 "D:/raw/video.mkv" 2:eng 3:chi)"},
        {"eac3to without tracks", job("eac3to", "D:\\BDMV", "D:\\raw", "1", "", ""),
         R"(eac3to "D:/BDMV" 1 "D:/raw/video.mkv")"},
        {"eac3to without title", job("eac3to", "D:\\BDMV", "D:\\raw", {}, {}, "3:chi"),
         R"(eac3to "D:/BDMV" "D:/raw/video.mkv" 3:chi)"},
        {"dgindexnv", job("dgindexnv", "D:\\raw\\video.mkv", "D:\\raw"),
         R"(DGIndexNV -i "D:/raw/video.mkv" -o "D:/raw/index" -h)"},
        {"dvdfab", job("dvdfab", "D:\\raw\\video.mkv", "D:\\raw"), R"(dvdfab "D:/raw/video.mkv" "D:/raw")"},
        {"anydvd", job("anydvd", "D:", "D:\\raw"), anydvd},
        {"unknown tool", job("handbrake", "D:", "D:\\raw"), ""},
    };
    // The empty tool map makes each command start with the plain program name.
    for (const auto& c : cases)
        EXPECT_EQ(sourceCommand(c.job, {}, TargetSystem::Windows), c.command) << c.what;
}

TEST(SourceCommand, LinuxNamesDrivesByDevice) {
    // Here a source under /dev/ gives dev: after trimming, and is quoted only when it holds a
    // blank, while iso: and file: paths are quoted regardless. The prefix includes the second
    // slash, so /device/x remains a folder.
    const Case cases[] = {
        {"device", job("makemkv", "/dev/sr0", "/srv/raw"), R"(makemkvcon mkv dev:/dev/sr0 all "/srv/raw")"},
        {"device in blanks", job("makemkv", " /dev/sr1\n", "/srv/raw", "3"),
         R"(makemkvcon mkv dev:/dev/sr1 3 "/srv/raw")"},
        {"device with a blank", job("makemkv", "/dev/disk/by-label/MY DISC", "/srv/raw"),
         R"(makemkvcon mkv dev:"/dev/disk/by-label/MY DISC" all "/srv/raw")"},
        {"drive letter still disc:0", job("makemkv", "E:", "E:/raw/vol1", "0"),
         R"(makemkvcon mkv disc:0 0 "E:/raw/vol1")"},
        {"iso", job("makemkv", "/srv/iso/VOL1.iso", "/srv/raw"),
         R"(makemkvcon mkv iso:"/srv/iso/VOL1.iso" all "/srv/raw")"},
        {"folder under /dev only by prefix", job("makemkv", "/device/x", "/srv/raw"),
         R"(makemkvcon mkv file:"/device/x" all "/srv/raw")"},
        {"backslashes still turned", job("dvdfab", "D:\\a", "D:\\b"), R"(dvdfab "D:/a" "D:/b")"},
    };
    for (const auto& c : cases) EXPECT_EQ(sourceCommand(c.job, {}, TargetSystem::Linux), c.command) << c.what;
}

TEST(SourceCommand, CustomPathsAndTheFixedDvdfabName) {
    // Paths are looked up by program name, so the makemkv job finds its entry under makemkvcon.
    // They keep their backslashes and get quotes only if they contain a blank: the eac3to path is
    // quoted, the DGIndexNV one is not.
    const ToolPaths tools{{"eac3to", "C:\\My Tools\\eac3to.exe"},
                          {"makemkvcon", "/opt/makemkv/bin/makemkvcon"},
                          {"dgindexnv", "D:\\dg\\DGIndexNV.exe"},
                          {"dvdfab", "/never/used"}};
    auto run = [&](SourceJob j) { return sourceCommand(j, tools, TargetSystem::Windows); };
    EXPECT_EQ(run(job("eac3to", "D:\\BDMV", "D:\\raw", "1")),
              R"("C:\My Tools\eac3to.exe" "D:/BDMV" 1 "D:/raw/video.mkv")");
    EXPECT_EQ(run(job("makemkv", "D:", "x")), R"(/opt/makemkv/bin/makemkvcon mkv disc:0 all "x")");
    EXPECT_EQ(run(job("dgindexnv", "a", "b")), R"(D:\dg\DGIndexNV.exe -i "a" -o "b/index" -h)");
    // The dvdfab entry in the map must have no effect; the command keeps the fixed name.
    EXPECT_EQ(run(job("dvdfab", "a", "b")), R"(dvdfab "a" "b")");
}

TEST(SourceCommand, ToolChoice) {
    // ASSERT stops the test on a wrong size, since indexing a shorter list below would be
    // undefined behaviour. The order matters too: makemkv comes first and AnyDVD last.
    ASSERT_EQ(sourceTools().size(), 5u);
    EXPECT_EQ(sourceTools()[0].tool, "makemkv");
    EXPECT_EQ(sourceTools()[0].label, "MakeMKV（无损提取）");
    EXPECT_EQ(sourceTools()[4].label, "AnyDVD HD（后台解密）");
}

}  // namespace
}  // namespace qelvo::tools
