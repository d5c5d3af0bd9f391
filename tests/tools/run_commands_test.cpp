// Runs what the command builders build, as a user would: tiny sources made
// with ffmpeg under names with blanks, brackets, commas, apostrophes, "=" and
// CJK; commands built by the real qelvo-cli, pasted into sh and run by the
// real ffmpeg and mkvmerge; results read back with ffprobe and mkvmerge -J.
// A program missing from the machine fails the test, as the pasted command
// would. None of the source extraction tools (makemkvcon, eac3to, DGIndexNV,
// dvdfab) is packaged for Debian, so their commands are not run here.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "../common/cli_run.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using qelvo::testing::CliResult;
using qelvo::testing::shellWord;

enum class Source { Fps24Aac, Fps23976Flac };

struct SubtitleTrack {
    std::string codec;  // as ffprobe names it
    std::string text;   // a piece of its line
};

// One encode: the preset's fields over the default preset, and what the
// output must hold. With `refusedBy` set, the preset check gives that warning
// and the command must fail.
struct Encode {
    const char* name;
    Source source;
    const char* container;
    const char* preset;  // further JSON members, each followed by a comma
    bool named = true;   // a subtitle file is named
    std::string video{};
    int width = 64, height = 36;
    std::string audio{};
    std::vector<SubtitleTrack> subtitles{};
    bool burned = false;
    const char* refusedBy = nullptr;
};

// Shown in test names instead of the record's bytes.
void PrintTo(const Encode& e, std::ostream* os) { *os << e.name; }

const std::string namedText = "名前の字幕 named";
const std::string sourceText = "源字幕 source";
const SubtitleTrack named{"ass", namedText};

// A one-line script at the sources' own 64x36 scale, large and white, so
// that burned-in text is the only light in the black picture.
std::string assScript(const std::string& text) {
    return "[Script Info]\nScriptType: v4.00+\nPlayResX: 64\nPlayResY: 36\n\n[V4+ Styles]\n"
           "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, "
           "Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, "
           "Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
           "Style: Default,Sans,14,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,1,0,5,"
           "0,0,0,1\n\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, "
           "Text\nDialogue: 0,0:00:00.00,0:00:01.00,Default,,0,0,0,," +
           text + "\n";
}

class RunCommands : public ::testing::Test {
protected:
    fs::path dir =
        fs::temp_directory_path() / ("qelvo-run-commands-" + std::to_string(::getpid()) + "-" +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::path in = dir / "片源 [BD], Kaori's raw";
    fs::path out = dir / "成品 [out], it's 完成";
    fs::path subtitle = in / "Kaori's 字幕 [v2], a=b.ass";

    void SetUp() override {
        fs::create_directories(in);
        fs::create_directories(out);
        write(subtitle, assScript(namedText));
    }
    void TearDown() override { fs::remove_all(dir); }

    static void write(const fs::path& file, const std::string& text) {
        std::ofstream(file, std::ios::binary) << text;
    }

    // `script` run by sh as a pasted text, stopping at the first failing line.
    CliResult sh(const std::string& script) {
        write(dir / "script.sh", script + "\n");
        return qelvo::testing::runCli("sh -e " + shellWord((dir / "script.sh").string()), dir);
    }

    // Standard output of a script that must succeed.
    std::string ok(const std::string& script) {
        CliResult r = sh(script);
        EXPECT_EQ(r.status, 0) << script << "\n" << r.err;
        return r.out;
    }

    // qelvo-cli with the tool path store in the test folder: nothing stored,
    // so every command starts with the plain program name.
    std::string cli(const std::vector<std::string>& args) {
        std::string line = "XDG_DATA_HOME=" + shellWord((dir / "data").string()) + " " + QELVO_CLI;
        for (const auto& a : args) line += " " + shellWord(a);
        return ok(line);
    }

    // One second of black picture with a tone and an ASS track of its own,
    // marked default as a release's tracks usually are.
    fs::path source(Source s) {
        bool film = s == Source::Fps23976Flac;
        fs::path file = in / (film ? "EP01 [23.976fps], FLAC 源.mkv" : "EP01 [24fps], AAC 源.mkv");
        fs::path ass = in / "源 [own].ass";
        write(ass, assScript(sourceText));
        ok("ffmpeg -v error -y -f lavfi -i color=c=black:s=64x36:r=" +
           std::string(film ? "24000/1001" : "24") + " -f lavfi -i sine=frequency=440:sample_rate=48000 -i " +
           shellWord(ass.string()) + " -t 1 -map 0 -map 1 -map 2 -c:v libx264 -preset ultrafast -c:a " +
           (film ? "flac" : "aac") + " -c:s ass -disposition:s:0 default " + shellWord(file.string()));
        return file;
    }

    json probe(const fs::path& file) {
        return json::parse(
            ok("ffprobe -v error -show_streams -show_format -of json " + shellWord(file.string())));
    }

    std::string subtitleText(const fs::path& file, int index) {
        return ok("ffmpeg -v error -i " + shellWord(file.string()) + " -map 0:s:" + std::to_string(index) +
                  " -f srt -");
    }

    // The highest luma over the picture's frames.
    int brightest(const fs::path& file) {
        std::istringstream lines(
            ok("ffmpeg -v error -i " + shellWord(file.string()) +
               " -map 0:v:0 -vf signalstats,metadata=mode=print:key=lavfi.signalstats.YMAX:"
               "file=- -f null -"));
        int most = -1;
        const std::string key = "lavfi.signalstats.YMAX=";
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with(key)) most = std::max(most, std::stoi(line.substr(key.size())));
        }
        return most;
    }
};

std::vector<json> streamsOf(const json& probed, const std::string& type) {
    std::vector<json> out;
    for (const auto& s : probed["streams"]) {
        if (s["codec_type"] == type) out.push_back(s);
    }
    return out;
}

class EncodeRuns : public RunCommands, public ::testing::WithParamInterface<Encode> {};

TEST_P(EncodeRuns, AsBuilt) {
    const Encode& e = GetParam();
    fs::path input = source(e.source);
    fs::path output = out / ("EP01 [" + std::string(e.name) + "], it's." + e.container);
    fs::path preset = dir / "preset.json";
    write(preset, "{" + std::string(e.preset) + " \"container\": \"" + e.container + "\"}");
    std::vector<std::string> args{"command",      "ffmpeg",   preset.string(), "--input",
                                  input.string(), "--output", output.string()};
    if (e.named) args.insert(args.end(), {"--subtitle", subtitle.string()});

    auto forTarget = [&](const char* target) {
        auto a = args;
        a.insert(a.end(), {"--target", target});
        return cli(a);
    };
    std::string command = forTarget("linux");
    // The Windows command is the same text but for the null output of the
    // first pass.
    std::string windows = forTarget("windows");
    std::string expectedWindows = command;
    if (auto at = expectedWindows.find(" /dev/null\n"); at != std::string::npos)
        expectedWindows.replace(at, 10, " NUL");
    EXPECT_EQ(windows, expectedWindows);

    std::string warnings = cli({"preset", "check", preset.string()});
    CliResult run = sh(command);
    if (e.refusedBy) {
        EXPECT_NE(run.status, 0) << command;
        EXPECT_NE(warnings.find(e.refusedBy), std::string::npos) << warnings;
        return;
    }
    ASSERT_EQ(run.status, 0) << command << "\n" << run.err;

    json probed = probe(output);
    double seconds = std::stod(probed["format"]["duration"].get<std::string>());
    EXPECT_GT(seconds, 0.9);
    EXPECT_LT(seconds, 1.2);

    auto video = streamsOf(probed, "video");
    ASSERT_EQ(video.size(), 1u);
    EXPECT_EQ(video[0]["codec_name"], e.video);
    EXPECT_EQ(video[0]["width"], e.width);
    EXPECT_EQ(video[0]["height"], e.height);

    auto audio = streamsOf(probed, "audio");
    ASSERT_EQ(audio.size(), 1u);
    EXPECT_EQ(audio[0]["codec_name"], e.audio);

    auto subtitles = streamsOf(probed, "subtitle");
    ASSERT_EQ(subtitles.size(), e.subtitles.size()) << command;
    for (std::size_t i = 0; i < subtitles.size(); ++i) {
        EXPECT_EQ(subtitles[i]["codec_name"], e.subtitles[i].codec);
        EXPECT_NE(subtitleText(output, static_cast<int>(i)).find(e.subtitles[i].text), std::string::npos);
        // The named file is the track a player shows first.
        if (subtitles.size() > 1) {
            EXPECT_EQ(subtitles[i]["disposition"]["default"], i == 0 ? 1 : 0) << i;
        }
    }

    int light = brightest(output);
    if (e.burned) {
        EXPECT_GT(light, 128) << "no burned-in text";
    } else {
        EXPECT_LT(light, 64) << "text in a picture that should be black";
    }
}

// Every container, video codec, audio codec, subtitle mode, pass mode and
// resolution choice at least once. Rows with `refusedBy` are the
// combinations the preset check flags. The two-pass mp4 row keeps the
// default preset's own x264 settings on a 24 fps source: a first pass
// through another muxer leaves its MB-tree statistics incomplete there.
const Encode encodes[] = {
    {.name = "default_soft_mp4",
     .source = Source::Fps24Aac,
     .container = "mp4",
     .preset = "",
     .video = "h264",
     .audio = "aac",
     .subtitles = {{"mov_text", namedText}}},
    {.name = "soft_without_a_file",
     .source = Source::Fps24Aac,
     .container = "mp4",
     .preset = "",
     .named = false,
     .video = "h264",
     .audio = "aac"},
    {.name = "two_pass_mp4_24fps",
     .source = Source::Fps24Aac,
     .container = "mp4",
     .preset = R"("twoPass": true, "targetBitrate": 200, "subtitleMode": "none",)",
     .video = "h264",
     .audio = "aac"},
    {.name = "copy_audio_480_mp4",
     .source = Source::Fps24Aac,
     .container = "mp4",
     .preset = R"("audioCodec": "copy", "resolution": "480", "fastStart": false,)",
     .video = "h264",
     .width = 480,
     .height = 270,
     .audio = "aac",
     .subtitles = {{"mov_text", namedText}}},
    {.name = "x265_ac3_burn_720_two_pass_mp4",
     .source = Source::Fps23976Flac,
     .container = "mp4",
     .preset = R"("videoCodec": "libx265", "preset": "ultrafast", "audioCodec": "ac3", "subtitleMode": "burn",
                  "resolution": "720", "twoPass": true, "targetBitrate": 200,)",
     .video = "hevc",
     .width = 720,
     .height = 406,
     .audio = "ac3",
     .burned = true},
    {.name = "vp9_opus_mp4",
     .source = Source::Fps23976Flac,
     .container = "mp4",
     .preset = R"("videoCodec": "libvpx-vp9", "crf": 30, "audioCodec": "opus", "subtitleMode": "none",)",
     .video = "vp9",
     .audio = "opus"},
    {.name = "x265_flac_soft_1280_mkv",
     .source = Source::Fps23976Flac,
     .container = "mkv",
     .preset =
         R"("videoCodec": "libx265", "preset": "ultrafast", "audioCodec": "flac", "resolution": "1280",)",
     .video = "hevc",
     .width = 1280,
     .height = 720,
     .audio = "flac",
     .subtitles = {named, {"ass", sourceText}}},
    {.name = "copy_audio_burn_1920_two_pass_mkv",
     .source = Source::Fps24Aac,
     .container = "mkv",
     .preset = R"("preset": "ultrafast", "audioCodec": "copy", "subtitleMode": "burn", "resolution": "1920",
                  "twoPass": true, "targetBitrate": 200,)",
     .video = "h264",
     .width = 1920,
     .height = 1080,
     .audio = "aac",
     .burned = true},
    {.name = "av1_opus_soft_mkv",
     .source = Source::Fps24Aac,
     .container = "mkv",
     .preset = R"("videoCodec": "libaom-av1", "crf": 30, "audioCodec": "opus",)",
     .video = "av1",
     .audio = "opus",
     .subtitles = {named, {"ass", sourceText}}},
    {.name = "two_pass_none_mkv_23976fps",
     .source = Source::Fps23976Flac,
     .container = "mkv",
     .preset = R"("twoPass": true, "targetBitrate": 200, "subtitleMode": "none",)",
     .video = "h264",
     .audio = "aac"},
    {.name = "vp9_opus_soft_two_pass_webm",
     .source = Source::Fps24Aac,
     .container = "webm",
     .preset = R"("videoCodec": "libvpx-vp9", "audioCodec": "opus", "twoPass": true, "targetBitrate": 200,)",
     .video = "vp9",
     .audio = "opus",
     .subtitles = {{"webvtt", namedText}}},
    {.name = "av1_opus_burn_webm",
     .source = Source::Fps23976Flac,
     .container = "webm",
     .preset = R"("videoCodec": "libaom-av1", "crf": 30, "audioCodec": "opus", "subtitleMode": "burn",)",
     .video = "av1",
     .audio = "opus",
     .burned = true},
    {.name = "flac_in_mp4_refused",
     .source = Source::Fps24Aac,
     .container = "mp4",
     .preset = R"("audioCodec": "flac", "subtitleMode": "none",)",
     .refusedBy = "MP4 容器放不下 FLAC 音频"},
    {.name = "aac_in_webm_refused",
     .source = Source::Fps24Aac,
     .container = "webm",
     .preset = R"("videoCodec": "libvpx-vp9", "crf": 30, "subtitleMode": "none",)",
     .refusedBy = "webm 只能封装 opus 音频"},
    {.name = "ac3_in_webm_refused",
     .source = Source::Fps24Aac,
     .container = "webm",
     .preset = R"("videoCodec": "libvpx-vp9", "crf": 30, "audioCodec": "ac3", "subtitleMode": "none",)",
     .refusedBy = "webm 只能封装 opus 音频"},
};

INSTANTIATE_TEST_SUITE_P(Ffmpeg, EncodeRuns, ::testing::ValuesIn(encodes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunCommands, MkvmergeJoinsTracksFontAndChapters) {
    fs::path video = in / "视频 [v1], it's.mkv";
    fs::path audio = in / "音轨 [jpn], Kaori's.flac";
    fs::path font = in / "字体 [A], it's.otf";
    fs::path chapters = in / "章节 [ch], it's.txt";
    fs::path release = out / "深夜动画 [1080p], Kaori's EP01.mkv";
    ok("ffmpeg -v error -y -f lavfi -i color=c=black:s=64x36:r=24 -t 1 -c:v libx264 -preset ultrafast " +
       shellWord(video.string()));
    ok("ffmpeg -v error -y -f lavfi -i sine=frequency=440 -t 1 -c:a flac " + shellWord(audio.string()));
    fs::copy_file("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf", font);
    write(chapters,
          "CHAPTER01=00:00:00.000\nCHAPTER01NAME=开场\nCHAPTER02=00:00:00.500\nCHAPTER02NAME=正片\n");

    json job = {{"name", "EP01 封装"},
                {"output", release.string()},
                {"title", "深夜动画 S1 EP01"},
                {"chapters", chapters.string()},
                {"tracks",
                 {{{"kind", "video"}, {"path", video.string()}, {"lang", "jpn"}, {"name", ""}},
                  {{"kind", "audio"}, {"path", audio.string()}, {"lang", "jpn"}, {"name", "日语 原声"}},
                  {{"kind", "subtitle"}, {"path", subtitle.string()}, {"lang", "chi"}, {"name", "简体中文"}},
                  {{"kind", "font"}, {"path", font.string()}, {"lang", "jpn"}, {"name", "x"}}}}};
    write(dir / "job.json", job.dump());
    std::string command = cli({"command", "mkvmerge", (dir / "job.json").string()});
    CliResult run = sh(command);
    ASSERT_EQ(run.status, 0) << command << "\n" << run.out << run.err;  // 1 would be a warning

    json j = json::parse(ok("mkvmerge -J " + shellWord(release.string())));
    EXPECT_EQ(j["container"]["properties"]["title"], "深夜动画 S1 EP01");
    struct Track {
        const char* type;
        const char* codec;
        const char* lang;
        const char* name;
    } tracks[] = {{"video", "AVC/H.264/MPEG-4p10", "jpn", nullptr},
                  {"audio", "FLAC", "jpn", "日语 原声"},
                  {"subtitles", "SubStationAlpha", "chi", "简体中文"}};
    ASSERT_EQ(j["tracks"].size(), std::size(tracks));
    for (std::size_t i = 0; i < std::size(tracks); ++i) {
        const json& t = j["tracks"][i];
        EXPECT_EQ(t["type"], tracks[i].type);
        EXPECT_EQ(t["codec"], tracks[i].codec);
        EXPECT_EQ(t["properties"]["language"], tracks[i].lang);
        EXPECT_EQ(t["properties"].value("track_name", ""), tracks[i].name ? tracks[i].name : "");
    }
    ASSERT_EQ(j["attachments"].size(), 1u);
    EXPECT_EQ(j["attachments"][0]["file_name"], font.filename().string());
    EXPECT_EQ(j["attachments"][0]["size"], fs::file_size(font));
    EXPECT_EQ(j["attachments"][0]["content_type"], "font/otf");
    ASSERT_EQ(j["chapters"].size(), 1u);
    EXPECT_EQ(j["chapters"][0]["num_entries"], 2);
    EXPECT_NE(subtitleText(release, 0).find(namedText), std::string::npos);
}

}  // namespace
