// Runs the real qelvo-cli's tool commands with the tool path store in a
// temporary data folder, and checks exit statuses and output.

#include <gtest/gtest.h>
#include <unistd.h>

#include "../common/cli_run.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using qelvo::testing::CliResult;
using qelvo::testing::shellWord;

// Each test drives the built program through a shell, as a user would, and compares what it
// prints. The fixture gives every test its own folder, made before the body and removed after it.
// Input files go straight into that folder, while the program is told to keep its data in the
// "data" subfolder below it. Runs within one test therefore share stored tool paths, so a path set
// by one process is seen by the next, and nothing carries over to another test.
class ToolsCli : public ::testing::Test {
protected:
    // The process id keeps test programs running side by side apart, and the test name separates
    // tests within one process. The initialiser can ask for the current test because gtest sets it
    // before it constructs the fixture.
    fs::path dir =
        fs::temp_directory_path() / ("qelvo-tools-cli-" + std::to_string(::getpid()) + "-" +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }

    // The stream is a temporary, so it is flushed and closed at the end of its statement, before
    // the path is handed to the program. Using a name twice in one test overwrites the first file.
    fs::path file(const std::string& name, const std::string& content) {
        std::ofstream(dir / name, std::ios::binary) << content;
        return dir / name;
    }

    // The variable assignment stands before the command, so it holds for that one process only.
    // Each argument is quoted as one shell word, which lets blanks and apostrophes in paths arrive
    // unchanged. With the default /dev/null, a command that reads its input meets the end at once
    // instead of waiting.
    CliResult run(const std::vector<std::string>& args, const std::string& stdinFile = "/dev/null") {
        std::string cmd = "XDG_DATA_HOME=" + shellWord((dir / "data").string()) + " " + QELVO_CLI;
        for (const auto& a : args) cmd += " " + shellWord(a);
        return qelvo::testing::runCli(cmd, dir, stdinFile);
    }
};

TEST_F(ToolsCli, ListShowsTheCatalogueInOrderWithoutCreatingTheStore) {
    auto r = run({"tools", "list"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto tools = json::parse(r.out);
    std::vector<std::string> keys;
    // The text keeps the catalogue's order; the parsed object sorts its keys.
    for (const char* key : {"\"ffmpeg\"", "\"mkvmerge\"", "\"makemkvcon\"", "\"eac3to\"", "\"dgindexnv\""}) {
        keys.push_back(key);
    }
    std::size_t at = 0;
    // Each search starts where the last key was found, so a key that stands earlier than its
    // predecessor is not found and fails.
    for (const auto& key : keys) {
        auto found = r.out.find(key, at);
        ASSERT_NE(found, std::string::npos) << key;
        at = found;
    }
    // The whole object is compared, so an extra or missing field fails too. With no path stored,
    // the command is the tool's bare name.
    EXPECT_EQ(tools["dgindexnv"], (json{{"name", "DGIndexNV"},
                                        {"label", "DGIndexNV"},
                                        {"what", "DVD / 蓝光索引"},
                                        {"path", ""},
                                        {"command", "DGIndexNV"}}));
    EXPECT_FALSE(fs::exists(dir / "data"));
}

TEST_F(ToolsCli, SetPathsAreSeenByListAndCommands) {
    // The outer blanks are dropped when the path is stored and the inner ones stay. Those inner
    // blanks are why the command is quoted below, while the ffmpeg path has none and stays bare.
    ASSERT_EQ(run({"tools", "set", "mkvmerge", "  /opt/MKV Tool Nix/mkvmerge  "}).status, 0);
    ASSERT_EQ(run({"tools", "set", "ffmpeg", "/usr/local/bin/ffmpeg"}).status, 0);
    auto listed = json::parse(run({"tools", "list"}).out);
    EXPECT_EQ(listed["mkvmerge"]["path"], "/opt/MKV Tool Nix/mkvmerge");
    EXPECT_EQ(listed["mkvmerge"]["command"], "\"/opt/MKV Tool Nix/mkvmerge\"");
    EXPECT_EQ(listed["ffmpeg"]["command"], "/usr/local/bin/ffmpeg");

    auto job = file("job.json",
                    R"({"output": "/srv/rel/EP01.mkv", "tracks": [{"kind": "video", "path": "v.mkv"}]})");
    auto r = run({"command", "mkvmerge", job.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "\"/opt/MKV Tool Nix/mkvmerge\" -o \"/srv/rel/EP01.mkv\" \"v.mkv\"\n");

    // A path of blanks alone trims to nothing and clears the entry: mkvmerge goes back to its bare
    // name, and the ffmpeg path set earlier must survive.
    ASSERT_EQ(run({"tools", "set", "mkvmerge", "   "}).status, 0);
    listed = json::parse(run({"tools", "list"}).out);
    EXPECT_EQ(listed["mkvmerge"]["path"], "");
    EXPECT_EQ(listed["mkvmerge"]["command"], "mkvmerge");
    EXPECT_EQ(listed["ffmpeg"]["path"], "/usr/local/bin/ffmpeg");
}

TEST_F(ToolsCli, PresetDefaultAndCheck) {
    auto r = run({"preset", "default"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto preset = json::parse(r.out);
    EXPECT_EQ(preset["id"], "preset_default");
    EXPECT_EQ(preset["crf"], 23);
    EXPECT_EQ(preset["tune"], "animation");
    EXPECT_FALSE(preset.contains("teamId"));
    EXPECT_LT(r.out.find("\"name\""), r.out.find("\"tune\""));  // the record's field order

    // Fields missing from the JSON take the default preset's values, so an empty object gives no
    // warnings and prints nothing.
    r = run({"preset", "check", file("ok.json", "{}").string()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    // A dash reads the preset from standard input. Warnings are printed one to a line and leave
    // the status at 0, as they are advice and not a failure.
    r = run({"preset", "check", "-"}, file("bad.json", R"({"crf": 16, "audioBitrate": 0})").string());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "H.264 / AVC 的 CRF 推荐区间 18-28，当前 16 偏高（文件过大）。\n音频码率需大于 0。\n");
    r = run({"preset", "check",
             file("webm.json", R"({"container": "webm", "videoCodec": "libvpx-vp9",
                                                       "crf": 30, "audioCodec": "ac3"})")
                 .string()});
    EXPECT_EQ(r.out, "webm 只能封装 opus 音频，建议改用 opus 或换 mkv 容器。\n");
}

TEST_F(ToolsCli, FfmpegCommandForEitherTarget) {
    // The null tune removes the default "animation", so no -tune appears in the expected video
    // options.
    auto preset =
        file("p.json", R"({"twoPass": true, "targetBitrate": 2000, "tune": null, "container": "mkv"})");
    auto r = run({"command", "ffmpeg", preset.string(), "--input", "in.mkv", "--output", "out.mkv",
                  "--target", "windows"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string video = "-c:v libx264 -b:v 2000k -preset medium -pix_fmt yuv420p";
    EXPECT_EQ(r.out, "ffmpeg -y -i \"in.mkv\" -map 0:v:0 " + video +
                         " -pass 1 -passlogfile \"out.pass\" -an -f matroska NUL\n\n"
                         "ffmpeg -y -i \"in.mkv\" -map 0:v:0 -map 0:a:0? " +
                         video + " -c:a aac -b:a 160k -pass 2 -passlogfile \"out.pass\" \"out.mkv\"\n");
    r = run({"command", "ffmpeg", preset.string(), "--input", "in.mkv", "--output", "out.mkv"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("-f matroska /dev/null\n\n"), std::string::npos) << r.out;

    // Only the subtitle mode is given, so CRF 23, the tune and the mp4 options all come from the
    // default preset.
    r = run({"command", "ffmpeg", file("s.json", R"({"subtitleMode": "burn"})").string(), "--input",
             "a b.mkv", "--output", "o.mp4", "--subtitle", "/w/it's.ass"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(
        r.out,
        "ffmpeg -y -i \"a b.mkv\" -map 0:v:0 -map 0:a:0? -c:v libx264 -crf 23 -preset medium -tune animation "
        "-pix_fmt yuv420p -vf \"subtitles='/w/it\\'\\''s.ass'\" -c:a aac -b:a 160k -movflags +faststart "
        "\"o.mp4\"\n");
}

TEST_F(ToolsCli, SourceCommandForEitherTarget) {
    // The blanks around the device show the difference: for Linux the path is trimmed and
    // recognised as a device, for Windows it is an ordinary file path, quoted with its blanks
    // kept.
    auto job = file("sj.json", R"({"tool": "makemkv", "sourcePath": " /dev/sr0 ", "outDir": "/srv/raw"})");
    auto r = run({"command", "source", job.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "makemkvcon mkv dev:/dev/sr0 all \"/srv/raw\"\n");
    r = run({"command", "source", job.string(), "--target", "windows"});
    EXPECT_EQ(r.out, "makemkvcon mkv file:\" /dev/sr0 \" all \"/srv/raw\"\n");
    // The JSON escapes stand for single backslashes, and the command writes them as forward
    // slashes.
    r = run(
        {"command", "source", "-"},
        file("e.json", R"({"tool": "eac3to", "sourcePath": "D:\\BDMV", "outDir": "D:\\raw", "titleId": "1"})")
            .string());
    EXPECT_EQ(r.out, "eac3to \"D:/BDMV\" 1 \"D:/raw/video.mkv\"\n");
}

TEST_F(ToolsCli, HelpListsTheToolCommands) {
    auto r = run({"--help"});
    ASSERT_EQ(r.status, 0);
    for (const char* line :
         {"qelvo-cli tools list", "qelvo-cli tools set KEY PATH", "qelvo-cli preset default",
          "qelvo-cli command ffmpeg PRESET", "qelvo-cli command mkvmerge JOB"}) {
        EXPECT_NE(r.out.find(line), std::string::npos) << line;
    }
}

}  // namespace
