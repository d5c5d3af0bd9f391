// The ffmpeg command of a preset and three paths, for Windows exactly as the
// encode view shows it, and where Linux differs.

#include <gtest/gtest.h>

#include <functional>

#include "tools/encode_preset.h"
#include "tools/ffmpeg_command.h"

namespace qelvo::tools {
namespace {

using state::EncodePreset;

// The tests compare complete command texts, so the order, spacing and quoting of every option are
// fixed, not just its presence. Expected texts are put together from the shared pieces below,
// which mirror the default preset; each case then changes that preset, and check builds the
// command and compares it. Single-line commands must be the same for both systems, while two-pass
// commands differ in the null output of the first pass. The last test covers a stored ffmpeg path,
// which has to stand at the start of both lines.
const EncodePaths episode{"D:\\raw\\title00.mkv", "D:\\out\\EP01.mp4", ""};
// Both heads end in a blank, so the next piece follows directly; the pieces after them carry no
// outer blanks.
const std::string head = "ffmpeg -y -i \"D:\\raw\\title00.mkv\" -map 0:v:0 ";
// A soft subtitle file is a second input. ffmpeg numbers inputs from 0 in the order of -i, which
// is why the maps call it 1:s.
const std::string softHead = "ffmpeg -y -i \"D:\\raw\\title00.mkv\" -i \"D:\\work\\EP01.ass\" -map 0:v:0 ";
// These values repeat the default preset, so a changed default has to be changed here too.
const std::string x264 = "-c:v libx264 -crf 23 -preset medium -tune animation -pix_fmt yuv420p";
const std::string aac = "-c:a aac -b:a 160k";
const std::string out = "\"D:\\out\\EP01.mp4\"";

// Two passes need both the flag and a target bitrate above 0; with the flag alone the command
// stays a single CRF line.
void twoPass(EncodePreset& p) {
    p.twoPass = true;
    p.targetBitrate = 2000;
}

// A null change leaves the default preset as it is. The command is the full expected text,
// including the blank line between two passes.
struct Case {
    const char* what;
    std::function<void(EncodePreset&)> change;
    EncodePaths paths;
    std::string command;
};

// Without tool paths the command begins with the bare name ffmpeg.
void check(const Case& c, TargetSystem target, const ToolPaths& tools = {}) {
    EncodePreset p = defaultPreset();
    // A null change makes an empty std::function, and calling that would throw.
    if (c.change) c.change(p);
    EXPECT_EQ(ffmpegCommand(p, c.paths, tools, target), c.command) << c.what;
}

// The last two cases are about white space in the input path. Runs of blanks, tabs and newlines
// fold to one blank, so "raw  dir" becomes "raw dir" and a final newline becomes a blank before
// the closing quote, while the output path keeps its double blank. The full-width space U+3000 is
// not folded, since that would name a different file.
TEST(FfmpegCommand, SingleLine) {
    auto withSub = [](const char* sub) { return EncodePaths{episode.input, episode.output, sub}; };
    // A burned subtitle path is unescaped twice by ffmpeg, once for the filter graph and once for
    // the filter's options. For it's.ass the text 'it\'\''s.ass' is read first as a quoted it\, an
    // escaped apostrophe and a quoted s.ass, giving it\'s.ass; the second reading turns \' into
    // the apostrophe. A colon or equals sign needs its backslash for the second reading, where it
    // would otherwise separate options or end an option name.
    const Case cases[] = {
        {"default", nullptr, episode,
         head + "-map 0:a:0? " + x264 + " " + aac + " -movflags +faststart " + out},
        {"two-pass without target bitrate", [](auto& p) { p.twoPass = true; }, episode,
         head + "-map 0:a:0? " + x264 + " " + aac + " -movflags +faststart " + out},
        {"two-pass with target bitrate 0",
         [](auto& p) {
             p.twoPass = true;
             // A target bitrate of 0 counts as none, so the CRF line is kept.
             p.targetBitrate = 0;
         },
         episode, head + "-map 0:a:0? " + x264 + " " + aac + " -movflags +faststart " + out},
        {"burn with scale",
         [](auto& p) {
             // Both filters go into one -vf, as ffmpeg uses only the last -vf given for a stream.
             // Scaling comes first, so the text is drawn at the final size. A height of -2 keeps
             // the aspect ratio and rounds to an even number, which yuv420p needs.
             p.subtitleMode = "burn";
             p.resolution = "1280";
         },
         withSub("D:\\work\\EP01.ass"),
         head + "-map 0:a:0? " + x264 + " -vf \"scale=1280:-2,subtitles='D\\:/work/EP01.ass'\" " + aac +
             " -movflags +faststart " + out},
        {"burn with an apostrophe", [](auto& p) { p.subtitleMode = "burn"; }, withSub("D:\\subs\\it's.ass"),
         head + "-map 0:a:0? " + x264 + " -vf \"subtitles='D\\:/subs/it\\'\\''s.ass'\" " + aac +
             " -movflags +faststart " + out},
        {"burn with an equals sign, an option name otherwise", [](auto& p) { p.subtitleMode = "burn"; },
         withSub("/srv/subs/ep=01.ass"),
         head + "-map 0:a:0? " + x264 + " -vf \"subtitles='/srv/subs/ep\\=01.ass'\" " + aac +
             " -movflags +faststart " + out},
        {"burn without subtitle path", [](auto& p) { p.subtitleMode = "burn"; }, episode,
         head + "-map 0:a:0? " + x264 + " " + aac + " -movflags +faststart " + out},
        {"soft with empty subtitle", nullptr, episode,
         head + "-map 0:a:0? " + x264 + " " + aac + " -movflags +faststart " + out},
        {"soft into mp4: the named file as mov_text, not the source's own", nullptr,
         withSub("D:\\work\\EP01.ass"),
         softHead + "-map 0:a:0? -map 1:s -c:s mov_text " + x264 + " " + aac + " -movflags +faststart " +
             out},
        {"soft into mkv: the named file first and the default, the source's own after it",
         [](auto& p) { p.container = "mkv"; }, withSub("D:\\work\\EP01.ass"),
         softHead +
             "-map 0:a:0? -map 1:s -map 0:s? -c:s copy -disposition:s -default -disposition:s:0 default " +
             x264 + " " + aac + " " + out},
        {"soft into webm: the named file as WebVTT",
         [](auto& p) {
             // The container chooses the subtitle codec: mov_text for mp4, WebVTT for webm, and a
             // plain copy for mkv. In mp4 and webm the source's own subtitles are not mapped.
             p.container = "webm";
             p.videoCodec = "libvpx-vp9";
             p.audioCodec = "opus";
         },
         withSub("D:\\work\\EP01.ass"),
         softHead +
             "-map 0:a:0? -map 1:s -c:s webvtt -c:v libvpx-vp9 -crf 23 -preset medium -pix_fmt yuv420p "
             "-c:a libopus -b:a 160k " +
             out},
        {"none with subtitle", [](auto& p) { p.subtitleMode = "none"; }, withSub("D:\\work\\EP01.ass"),
         head + "-map 0:a:0? " + x264 + " " + aac + " -movflags +faststart " + out},
        {"maxrate without bufsize", [](auto& p) { p.maxrate = 3000; }, episode,
         head + "-map 0:a:0? " + x264 + " -maxrate 3000k -bufsize 6000k " + aac + " -movflags +faststart " +
             out},
        {"maxrate with bufsize",
         [](auto& p) {
             // A given buffer size is used as it is; without one it is twice the maximum rate, as
             // 3000 gives 6000 in the case before.
             p.maxrate = 3000;
             p.bufsize = 4500;
         },
         episode,
         head + "-map 0:a:0? " + x264 + " -maxrate 3000k -bufsize 4500k " + aac + " -movflags +faststart " +
             out},
        {"maxrate with bufsize 0",
         [](auto& p) {
             // A buffer size of 0 counts as unset, so it becomes 2 x 1500.5 = 3001. Whole numbers
             // are written without a decimal point, and fractions are kept.
             p.maxrate = 1500.5;
             p.bufsize = 0;
         },
         episode,
         head + "-map 0:a:0? " + x264 + " -maxrate 1500.5k -bufsize 3001k " + aac + " -movflags +faststart " +
             out},
        {"maxrate 0", [](auto& p) { p.maxrate = 0; }, episode,
         head + "-map 0:a:0? " + x264 + " " + aac + " -movflags +faststart " + out},
        {"maxrate after the filter",
         [](auto& p) {
             // Fixes the order of the options: the filter stands before the rate limit.
             p.maxrate = 3000;
             p.resolution = "720";
         },
         episode,
         head + "-map 0:a:0? " + x264 + " -vf \"scale=720:-2\" -maxrate 3000k -bufsize 6000k " + aac +
             " -movflags +faststart " + out},
        {"x265 in mp4", [](auto& p) { p.videoCodec = "libx265"; }, episode,
         head + "-map 0:a:0? -c:v libx265 -crf 23 -preset medium -pix_fmt yuv420p " + aac +
             " -tag:v hvc1 -movflags +faststart " + out},
        {"x265 in mkv",
         [](auto& p) {
             // The hvc1 tag is written for H.265 in mp4, where Apple's players expect it. In mkv
             // both the tag and the faststart option, which concerns the mp4 index, are left out.
             p.videoCodec = "libx265";
             p.container = "mkv";
         },
         episode,
         head + "-map 0:a:0? -c:v libx265 -crf 23 -preset medium -pix_fmt yuv420p " + aac + " " + out},
        {"faststart off", [](auto& p) { p.fastStart = false; }, episode,
         head + "-map 0:a:0? " + x264 + " " + aac + " " + out},
        {"vp9 with tune film",
         [](auto& p) {
             p.videoCodec = "libvpx-vp9";
             // The tune is written for libx264 and dropped for libvpx-vp9 and libx265, whatever
             // the preset holds. The preset's fastStart is still true here, but webm gets no
             // -movflags.
             p.tune = "film";
             p.container = "webm";
         },
         episode,
         head + "-map 0:a:0? -c:v libvpx-vp9 -crf 23 -preset medium -pix_fmt yuv420p " + aac + " " + out},
        {"no tune", [](auto& p) { p.tune.reset(); }, episode,
         head + "-map 0:a:0? -c:v libx264 -crf 23 -preset medium -pix_fmt yuv420p " + aac +
             " -movflags +faststart " + out},
        {"audio copy", [](auto& p) { p.audioCodec = "copy"; }, episode,
         head + "-map 0:a? " + x264 + " -c:a copy -movflags +faststart " + out},
        {"flac keeps its bitrate", [](auto& p) { p.audioCodec = "flac"; }, episode,
         head + "-map 0:a:0? " + x264 + " -c:a flac -b:a 160k -movflags +faststart " + out},
        {"opus through libopus", [](auto& p) { p.audioCodec = "opus"; }, episode,
         head + "-map 0:a:0? " + x264 + " -c:a libopus -b:a 160k -movflags +faststart " + out},
        {"ac3 as named", [](auto& p) { p.audioCodec = "ac3"; }, episode,
         head + "-map 0:a:0? " + x264 + " -c:a ac3 -b:a 160k -movflags +faststart " + out},
        {"fractional crf", [](auto& p) { p.crf = 19.5; }, episode,
         head + "-map 0:a:0? -c:v libx264 -crf 19.5 -preset medium -tune animation -pix_fmt yuv420p " + aac +
             " -movflags +faststart " + out},
        {"white space folded in the main line, not in the output",
         nullptr,
         {" D:\\raw  dir\\a\tb.mkv\n", "D:\\out  x\\EP01.mp4", ""},
         "ffmpeg -y -i \" D:\\raw dir\\a b.mkv \" -map 0:v:0 -map 0:a:0? " + x264 + " " + aac +
             " -movflags +faststart \"D:\\out  x\\EP01.mp4\""},
        {"full-width spaces are part of the file name",
         nullptr,
         {"D:\\raw\\第1話\u3000\u3000始まり.mkv", "D:\\out\\EP01.mp4", ""},
         "ffmpeg -y -i \"D:\\raw\\第1話\u3000\u3000始まり.mkv\" -map 0:v:0 -map 0:a:0? " + x264 + " " + aac +
             " -movflags +faststart " + out},
    };
    for (const auto& c : cases) {
        check(c, TargetSystem::Windows);
        check(c, TargetSystem::Linux);  // one line never names the null output
    }
}

TEST(FfmpegCommand, TwoPass) {
    // The target bitrate takes the place of -crf; the other video options stay the same in both
    // passes.
    const std::string video = "-c:v libx264 -b:v 2000k -preset medium -tune animation -pix_fmt yuv420p";
    // Stops just before the statistics file's name, so that each case can add its own name and
    // output.
    const std::string second =
        head + "-map 0:a:0? " + video + " " + aac + " -movflags +faststart -pass 2 -passlogfile ";
    // The default preset in two passes, for an output and its statistics file.
    auto statisticsIn = [&](const std::string& log, const std::string& output) {
        // The first pass only gathers statistics: it has no audio and no faststart, and its
        // picture is thrown away. The format must be named with -f because NUL has no extension to
        // tell it by. Both passes need the same -passlogfile, or the second would not find what
        // the first wrote.
        return head + video + " -pass 1 -passlogfile \"" + log + "\" -an -f mp4 NUL\n\n" + second + "\"" +
               log + "\" \"" + output + "\"";
    };
    // The statistics file stands beside the output, with the extension replaced by .pass. Only a
    // dot in the file name itself counts, after the last slash or backslash, so a.b\EP01 becomes
    // a.b\EP01.pass. A final dot starts no extension, so EP01. becomes EP01..pass. The last case
    // shows that white space is folded in the second command but not in the first.
    const Case windows[] = {
        {"mp4", twoPass, episode,
         head + video + " -pass 1 -passlogfile \"D:\\out\\EP01.pass\" -an -f mp4 NUL\n\n" + second +
             "\"D:\\out\\EP01.pass\" " + out},
        {"webm",
         [](auto& p) {
             twoPass(p);
             p.container = "webm";
             p.videoCodec = "libvpx-vp9";
         },
         {episode.input, "D:\\out\\EP01.webm", ""},
         head +
             "-c:v libvpx-vp9 -b:v 2000k -preset medium -pix_fmt yuv420p -pass 1 -passlogfile "
             "\"D:\\out\\EP01.pass\" -an -f webm NUL\n\n" +
             head + "-map 0:a:0? -c:v libvpx-vp9 -b:v 2000k -preset medium -pix_fmt yuv420p " + aac +
             " -pass 2 -passlogfile \"D:\\out\\EP01.pass\" \"D:\\out\\EP01.webm\""},
        {"mkv, maxrate not written",
         [](auto& p) {
             // The maximum rate set below must appear in neither pass, though a single-pass
             // command would write it. The mkv container becomes matroska, ffmpeg's name for that
             // format.
             twoPass(p);
             p.container = "mkv";
             p.maxrate = 3000;
         },
         {episode.input, "D:\\out\\EP01.mkv", ""},
         head + video + " -pass 1 -passlogfile \"D:\\out\\EP01.pass\" -an -f matroska NUL\n\n" + head +
             "-map 0:a:0? " + video + " " + aac +
             " -pass 2 -passlogfile \"D:\\out\\EP01.pass\" \"D:\\out\\EP01.mkv\""},
        {"soft subtitles in the second pass only",
         [](auto& p) {
             // The first pass does not open the subtitle file. In the second, the named file is
             // mapped before the source's own subtitles and so becomes output subtitle 0. The
             // default mark is first taken from all subtitles and then given to number 0, so a
             // source track marked as default does not compete with it.
             twoPass(p);
             p.container = "mkv";
         },
         {episode.input, "D:\\out\\EP01.mkv", "D:\\work\\EP01.ass"},
         head + video + " -pass 1 -passlogfile \"D:\\out\\EP01.pass\" -an -f matroska NUL\n\n" + softHead +
             "-map 0:a:0? -map 1:s -map 0:s? -c:s copy -disposition:s -default -disposition:s:0 default " +
             video + " " + aac + " -pass 2 -passlogfile \"D:\\out\\EP01.pass\" \"D:\\out\\EP01.mkv\""},
        {"output without extension",
         twoPass,
         {episode.input, "D:\\out\\EP01", ""},
         statisticsIn("D:\\out\\EP01.pass", "D:\\out\\EP01")},
        {"dot in a folder name",
         twoPass,
         {episode.input, "D:\\a.b\\EP01", ""},
         statisticsIn("D:\\a.b\\EP01.pass", "D:\\a.b\\EP01")},
        {"dot in a slash folder name",
         twoPass,
         {episode.input, "/srv/a.b/EP01", ""},
         statisticsIn("/srv/a.b/EP01.pass", "/srv/a.b/EP01")},
        {"output ending in a dot",
         twoPass,
         {episode.input, "D:\\out\\EP01.", ""},
         statisticsIn("D:\\out\\EP01..pass", "D:\\out\\EP01.")},
        {"two blanks kept in the first line only",
         twoPass,
         {"D:\\raw  x.mkv", "D:\\out\\EP01.mp4", ""},
         "ffmpeg -y -i \"D:\\raw  x.mkv\" -map 0:v:0 " + video +
             " -pass 1 -passlogfile \"D:\\out\\EP01.pass\" -an -f mp4 NUL\n\n" +
             "ffmpeg -y -i \"D:\\raw x.mkv\" -map 0:v:0 -map 0:a:0? " + video + " " + aac +
             " -movflags +faststart -pass 2 -passlogfile \"D:\\out\\EP01.pass\" " + out},
    };
    // These run for Windows alone because their expected first pass names NUL.
    for (const auto& c : windows) check(c, TargetSystem::Windows);

    // On Linux the first pass writes to /dev/null; a file named NUL would be
    // the whole first pass written to disk.
    const Case linux = {
        "linux",
        twoPass,
        {"/srv/raw/title00.mkv", "/srv/out/EP01.mp4", ""},
        "ffmpeg -y -i \"/srv/raw/title00.mkv\" -map 0:v:0 " + video +
            " -pass 1 -passlogfile \"/srv/out/EP01.pass\" -an -f mp4 /dev/null\n\n"
            "ffmpeg -y -i \"/srv/raw/title00.mkv\" -map 0:v:0 -map 0:a:0? " +
            video + " " + aac +
            " -movflags +faststart -pass 2 -passlogfile \"/srv/out/EP01.pass\" \"/srv/out/EP01.mp4\""};
    check(linux, TargetSystem::Linux);
    // Holds where the tests themselves run on Linux.
    EXPECT_EQ(hostSystem(), TargetSystem::Linux);
}

TEST(FfmpegCommand, CustomPathAtTheHeadOfEveryLine) {
    // The key is the tool's name. The path contains a blank, so the command has to quote it.
    const ToolPaths tools{{"ffmpeg", "C:\\Program Files\\ffmpeg\\bin\\ffmpeg.exe"}};
    EncodePreset p = defaultPreset();
    // Two passes give two command lines, and both must start with the stored path.
    twoPass(p);
    std::string command = ffmpegCommand(p, episode, tools, TargetSystem::Windows);
    auto gap = command.find("\n\n");
    // Without this stop, a missing gap would make gap + 2 wrap around to 1, and the last check
    // would look at the wrong text.
    ASSERT_NE(gap, std::string::npos);
    // The -y after the closing quote shows that the quotes hold the path alone and not its
    // arguments.
    const std::string quotedHead = "\"C:\\Program Files\\ffmpeg\\bin\\ffmpeg.exe\" -y ";
    EXPECT_TRUE(command.starts_with(quotedHead)) << command;
    // Skips the two newlines, so the text starts at the second command.
    EXPECT_TRUE(command.substr(gap + 2).starts_with(quotedHead)) << command;
}

}  // namespace
}  // namespace qelvo::tools
