/*
 * Keeps the codec table that both the CRF lookup and the preset checks read, so the interval
 * reported to a caller and the one tested cannot differ. The checks work on the preset alone and
 * do not stop at the first hit, so one preset can yield several messages.
 */
#include "encode_preset.h"

#include <algorithm>

#include "command_text.h"

namespace qelvo::tools {
namespace {

constexpr VideoCodec codecs[] = {
    {"libx264", "H.264 / AVC", 18, 28},
    {"libx265", "H.265 / HEVC", 20, 34},
    {"libvpx-vp9", "VP9", 24, 40},
    {"libaom-av1", "AV1", 24, 40},
};

// The pointer leads into the constant table and needs no freeing; it is null for an unknown codec,
// so callers test it first.
const VideoCodec* findCodec(std::string_view codec) {
    auto it = std::find_if(std::begin(codecs), std::end(codecs),
                           [&](const VideoCodec& c) { return c.codec == codec; });
    return it == std::end(codecs) ? nullptr : &*it;
}

bool onlyDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::span<const VideoCodec> videoCodecs() { return codecs; }

std::optional<CrfRange> crfRange(std::string_view videoCodec) {
    const VideoCodec* c = findCodec(videoCodec);
    if (!c) return std::nullopt;
    return CrfRange{c->crfLow, c->crfHigh};
}

// These values pass every check in presetWarnings: CRF 23 lies within 18-28 for libx264, and aac
// in mp4 is not objected to. Keep that true when changing one.
state::EncodePreset defaultPreset() {
    state::EncodePreset p;
    p.id = "preset_default";
    p.name = "Web 通用 H.264";
    p.container = "mp4";
    p.videoCodec = "libx264";
    p.crf = 23;
    p.preset = "medium";
    p.resolution = "original";
    p.pixFmt = "yuv420p";
    p.twoPass = false;
    p.audioCodec = "aac";
    p.audioBitrate = 160;
    p.subtitleMode = "soft";
    p.fastStart = true;
    p.tune = "animation";
    return p;
}

std::vector<std::string> presetWarnings(const state::EncodePreset& p) {
    std::vector<std::string> out;
    // A codec outside the table has no recommended interval to test against.
    if (const VideoCodec* c = findCodec(p.videoCodec); c && !p.twoPass) {
        // Both ends are accepted: with libx264, 18 and 28 pass, 17 is reported as "偏高" and 29 as
        // "偏低". The words speak of quality, not of the number, since a lower CRF means better
        // quality and a larger file.
        if (p.crf < c->crfLow || p.crf > c->crfHigh) {
            out.push_back(std::string(c->name) + " 的 CRF 推荐区间 " + std::to_string(c->crfLow) + "-" +
                          std::to_string(c->crfHigh) + "，当前 " + numberText(p.crf) + " 偏" +
                          (p.crf < c->crfLow ? "高（文件过大）" : "低（画质损失）") + "。");
        }
    }
    // The width is written as it stands into ffmpeg's scale filter, so "1280" passes while
    // "1280x720" or an empty text is reported.
    if (p.resolution != "original" && !onlyDigits(p.resolution)) {
        out.push_back("分辨率需为数字（宽度，px）或选择 original。");
    }
    if (p.audioBitrate <= 0) out.push_back("音频码率需大于 0。");
    // The subtitle path is not known here, so the message depends on the burn mode alone, whether
    // or not a file has been chosen.
    if (p.subtitleMode == "burn" && p.pixFmt != "yuv420p") {
        out.push_back("烧录硬字幕建议用 8bit 像素格式（yuv420p），10bit 烧录兼容性差。");
    }
    if (p.container == "mp4" && p.videoCodec == "libvpx-vp9")
        out.push_back("VP9 不建议封进 MP4，建议用 webm 容器。");
    if (p.container == "webm" && p.videoCodec == "libx264") {
        out.push_back("MP4/AVC 不建议封进 webm，建议用 mp4/mkv 容器。");
    }
    // Audio the container cannot hold: ffmpeg stops before encoding.
    if (p.container == "mp4" && p.audioCodec == "flac") {
        out.push_back("MP4 容器放不下 FLAC 音频（ffmpeg 需实验选项），建议改用 aac 或封进 mkv。");
    }
    if (p.container == "webm" && (p.audioCodec == "aac" || p.audioCodec == "ac3")) {
        out.push_back("webm 只能封装 opus 音频，建议改用 opus 或换 mkv 容器。");
    }
    return out;
}

}  // namespace qelvo::tools
