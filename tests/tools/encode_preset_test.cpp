// The default preset, the recommended CRF intervals and the preset checks.

#include <gtest/gtest.h>

#include <functional>

#include "tools/encode_preset.h"

namespace qelvo::tools {
namespace {

using state::EncodePreset;

// These tests pin the default preset's values, the CRF interval of each known codec, and the exact
// warning texts with their order. The parts lean on each other: every warning case starts from a
// fresh default preset and changes a few fields, and the CRF warnings quote the bounds and codec
// names of the codec table. Changing a default can therefore shift results in the warning table as
// well.
TEST(DefaultPreset, Fields) {
    EncodePreset p = defaultPreset();
    EXPECT_EQ(p.id, "preset_default");
    EXPECT_EQ(p.name, "Web 通用 H.264");
    EXPECT_EQ(p.container, "mp4");
    EXPECT_EQ(p.videoCodec, "libx264");
    EXPECT_EQ(p.crf, 23);
    EXPECT_EQ(p.preset, "medium");
    EXPECT_EQ(p.resolution, "original");
    EXPECT_EQ(p.pixFmt, "yuv420p");
    EXPECT_FALSE(p.twoPass);
    EXPECT_EQ(p.audioCodec, "aac");
    EXPECT_EQ(p.audioBitrate, 160);
    EXPECT_EQ(p.subtitleMode, "soft");
    EXPECT_TRUE(p.fastStart);
    EXPECT_EQ(p.tune, "animation");
    EXPECT_FALSE(p.targetBitrate || p.maxrate || p.bufsize || p.teamId);
    // The default has to be free of warnings, since one of its own would also turn up in the
    // warning cases below that leave its cause unchanged.
    EXPECT_TRUE(presetWarnings(p).empty());
}

TEST(CrfRange, Table) {
    struct Case {
        const char* codec;
        int low, high;
    } cases[] = {{"libx264", 18, 28}, {"libx265", 20, 34}, {"libvpx-vp9", 24, 40}, {"libaom-av1", 24, 40}};
    for (const auto& c : cases) {
        auto r = crfRange(c.codec);
        // Stops the test before an empty result is dereferenced in the next two lines.
        ASSERT_TRUE(r) << c.codec;
        EXPECT_EQ(r->low, c.low);
        EXPECT_EQ(r->high, c.high);
    }
    // A codec without an interval gives an empty result, and presetWarnings then has no CRF advice
    // for it, as the "codec outside the table" case shows.
    EXPECT_FALSE(crfRange("mpeg2video"));
    // The size is asserted first because the next line indexes the list.
    ASSERT_EQ(videoCodecs().size(), 4u);
    EXPECT_EQ(videoCodecs()[1].name, "H.265 / HEVC");
}

TEST(PresetWarnings, Table) {
    // The words for high and low in these warnings speak of quality, not of the number: 16, under
    // 18, is called too high because the file grows, and 30, over 28, too low because the picture
    // suffers. Both bounds belong to the interval, so 18 and 28 pass.
    const std::string crf264 = "H.264 / AVC 的 CRF 推荐区间 18-28，当前 ";
    const std::string resolution = "分辨率需为数字（宽度，px）或选择 original。";
    const std::string audio = "音频码率需大于 0。";
    const std::string burn = "烧录硬字幕建议用 8bit 像素格式（yuv420p），10bit 烧录兼容性差。";
    const std::string vp9 = "VP9 不建议封进 MP4，建议用 webm 容器。";
    const std::string avc = "MP4/AVC 不建议封进 webm，建议用 mp4/mkv 容器。";
    const std::string flacInMp4 = "MP4 容器放不下 FLAC 音频（ffmpeg 需实验选项），建议改用 aac 或封进 mkv。";
    const std::string webmAudio = "webm 只能封装 opus 音频，建议改用 opus 或换 mkv 容器。";
    // CRF 30 lies within VP9's 24-40 and VP9 suits webm, so the audio codec alone decides whether
    // a warning appears. Inside this lambda the parameter hides the warning text of the same name.
    auto webmWith = [](const char* audio) {
        return [audio](EncodePreset& p) {
            p.container = "webm";
            p.videoCodec = "libvpx-vp9";
            p.crf = 30;
            p.audioCodec = audio;
        };
    };
    // The warnings are the complete expected list in order, and an empty list means that none may
    // appear.
    struct Case {
        const char* what;
        std::function<void(EncodePreset&)> change;
        std::vector<std::string> warnings;
    } cases[] = {
        {"crf 16", [](auto& p) { p.crf = 16; }, {crf264 + "16 偏高（文件过大）。"}},
        {"crf 30", [](auto& p) { p.crf = 30; }, {crf264 + "30 偏低（画质损失）。"}},
        {"crf 17.5", [](auto& p) { p.crf = 17.5; }, {crf264 + "17.5 偏高（文件过大）。"}},
        {"crf 18", [](auto& p) { p.crf = 18; }, {}},
        {"crf 28", [](auto& p) { p.crf = 28; }, {}},
        {"x265 crf 23", [](auto& p) { p.videoCodec = "libx265"; }, {}},
        {"x265 crf 40",
         [](auto& p) {
             p.videoCodec = "libx265";
             p.crf = 40;
         },
         {"H.265 / HEVC 的 CRF 推荐区间 20-34，当前 40 偏低（画质损失）。"}},
        {"two-pass skips crf",
         [](auto& p) {
             // The two-pass flag alone turns the CRF check off, even for 5 and with no target
             // bitrate set.
             p.twoPass = true;
             p.crf = 5;
         },
         {}},
        {"codec outside the table", [](auto& p) { p.videoCodec = "mpeg2video"; }, {}},
        {"resolution 1280", [](auto& p) { p.resolution = "1280"; }, {}},
        {"resolution 720p", [](auto& p) { p.resolution = "720p"; }, {resolution}},
        {"resolution empty", [](auto& p) { p.resolution = ""; }, {resolution}},
        {"audio 0", [](auto& p) { p.audioBitrate = 0; }, {audio}},
        {"audio -5 copied",
         [](auto& p) {
             // The bitrate is checked whatever the codec, even for copied audio, which is not
             // encoded.
             p.audioBitrate = -5;
             p.audioCodec = "copy";
         },
         {audio}},
        {"burn 10 bit",
         [](auto& p) {
             p.subtitleMode = "burn";
             p.pixFmt = "yuv420p10le";
         },
         {burn}},
        {"burn 444",
         [](auto& p) {
             // yuv444p has 8 bits as well, yet it draws the same warning, so bit depth alone does
             // not decide.
             p.subtitleMode = "burn";
             p.pixFmt = "yuv444p";
         },
         {burn}},
        {"burn 8 bit", [](auto& p) { p.subtitleMode = "burn"; }, {}},
        {"soft 10 bit", [](auto& p) { p.pixFmt = "yuv420p10le"; }, {}},
        {"vp9 in mp4",
         [](auto& p) {
             p.videoCodec = "libvpx-vp9";
             // The default 23 is below VP9's lower bound of 24 and would add a CRF warning to the
             // one under test.
             p.crf = 30;
         },
         {vp9}},
        {"avc in webm with aac", [](auto& p) { p.container = "webm"; }, {avc, webmAudio}},
        {"flac in mp4", [](auto& p) { p.audioCodec = "flac"; }, {flacInMp4}},
        {"flac in mkv",
         [](auto& p) {
             p.audioCodec = "flac";
             p.container = "mkv";
         },
         {}},
        {"ac3 in mp4", [](auto& p) { p.audioCodec = "ac3"; }, {}},
        {"ac3 in webm", webmWith("ac3"), {webmAudio}},
        {"aac in webm", webmWith("aac"), {webmAudio}},
        {"opus in webm", webmWith("opus"), {}},
        {"copy in webm", webmWith("copy"), {}},
        {"all in order",
         [](auto& p) {
             // The codec and audio stay at libx264 and aac, so webm alone brings both the video
             // and the audio warning. The list fixes the order: CRF, resolution, audio bitrate,
             // burning, video in container, audio in container.
             p.container = "webm";
             p.crf = 40;
             p.resolution = "x";
             p.audioBitrate = 0;
             p.subtitleMode = "burn";
             p.pixFmt = "yuv444p";
         },
         {crf264 + "40 偏低（画质损失）。", resolution, audio, burn, avc, webmAudio}},
    };
    for (const auto& c : cases) {
        EncodePreset p = defaultPreset();
        c.change(p);
        // Comparing whole vectors checks the number, the order and the wording at once.
        EXPECT_EQ(presetWarnings(p), c.warnings) << c.what;
    }
}

}  // namespace
}  // namespace qelvo::tools
