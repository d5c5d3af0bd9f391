#include "ffmpeg_command.h"

#include <optional>
#include <vector>

#include "command_text.h"

namespace qelvo::tools {
namespace {

using Pieces = std::vector<std::string>;

// A zero bitrate counts as none.
std::optional<double> given(const std::optional<double>& v) { return v && *v != 0 ? v : std::nullopt; }

// The burned-in subtitle path as ffmpeg reads it, which is twice: first the
// filter graph, which takes quoted text as it stands and "\'" outside quotes
// as an apostrophe, then the filter's options, where a backslash escapes the
// next character. So an apostrophe is "\'\''" (a backslash kept for the
// options, the quotes closed, an escaped apostrophe, the quotes reopened),
// and the options' own separators are escaped: the drive colon as "\:", and
// "=" as "\=", which would otherwise make "/srv/a=b.ass" an option named
// "/srv/a".
std::string filterPath(std::string_view path) {
    std::string out;
    for (char c : withSlashes(path)) {
        if (c == ':' || c == '=') {
            out += '\\';
            out += c;
        } else if (c == '\'') {
            out += "\\'\\''";
        } else {
            out += c;
        }
    }
    return out;
}

std::string filterOption(const state::EncodePreset& p, const EncodePaths& paths) {
    Pieces filters;
    if (p.resolution != "original") filters.push_back("scale=" + p.resolution + ":-2");
    if (p.subtitleMode == "burn" && !paths.subtitle.empty()) {
        filters.push_back("subtitles='" + filterPath(paths.subtitle) + "'");
    }
    if (filters.empty()) return {};
    std::string joined;
    for (const auto& f : filters) joined += (joined.empty() ? "" : ",") + f;
    return "-vf " + inQuotes(joined);
}

std::string videoGroup(const state::EncodePreset& p, const EncodePaths& paths, bool twoPass) {
    Pieces g{"-c:v " + p.videoCodec};
    g.push_back(twoPass ? "-b:v " + numberText(*p.targetBitrate) + "k" : "-crf " + numberText(p.crf));
    g.push_back("-preset " + p.preset);
    if (p.tune && p.videoCodec == "libx264") g.push_back("-tune " + *p.tune);
    g.push_back("-pix_fmt " + p.pixFmt);
    g.push_back(filterOption(p, paths));
    if (auto maxrate = given(p.maxrate); maxrate && !p.twoPass) {
        double buffer = given(p.bufsize).value_or(*maxrate * 2);
        g.push_back("-maxrate " + numberText(*maxrate) + "k -bufsize " + numberText(buffer) + "k");
    }
    return joinPieces(g);
}

// The named subtitle file, the second input, becomes the first subtitle
// track in the form the container holds: mov_text in mp4, WebVTT in webm, the
// file's own format in mkv. Matroska holds any subtitle stream, so the
// source's own follow it there; a copied stream keeps its flags, so the
// source's default flag is cleared and the named track made the default.
std::string softSubtitleGroup(const std::string& container) {
    if (container == "mp4") return "-map 1:s -c:s mov_text";
    if (container == "webm") return "-map 1:s -c:s webvtt";
    return "-map 1:s -map 0:s? -c:s copy -disposition:s -default -disposition:s:0 default";
}

// ffmpeg's own "opus" encoder is experimental and refuses to run without
// "-strict -2"; libopus is the one to name.
std::string audioEncoder(const std::string& codec) { return codec == "opus" ? "libopus" : codec; }

std::string mainLine(const state::EncodePreset& p, const EncodePaths& paths, const std::string& head,
                     const std::string& video) {
    bool soft = p.subtitleMode == "soft" && !paths.subtitle.empty();
    Pieces line{head, "-y", "-i", inQuotes(paths.input)};
    if (soft) line.push_back("-i " + inQuotes(paths.subtitle));
    line.push_back("-map 0:v:0");
    line.push_back(p.audioCodec == "copy" ? "-map 0:a?" : "-map 0:a:0?");
    if (soft) line.push_back(softSubtitleGroup(p.container));
    line.push_back(video);
    line.push_back(p.audioCodec == "copy"
                       ? "-c:a copy"
                       : "-c:a " + audioEncoder(p.audioCodec) + " -b:a " + numberText(p.audioBitrate) + "k");
    if (p.container == "mp4") {
        if (p.videoCodec == "libx265") line.push_back("-tag:v hvc1");
        if (p.fastStart) line.push_back("-movflags +faststart");
    }
    return foldWhiteSpace(joinPieces(line));
}

// The muxer of the first pass. It must be the output's own: the encoder's
// statistics follow the frame timing the muxer sets, and x264 stops the
// second pass ("Incomplete MB-tree stats file") when a 24 fps source went
// through matroska first and mp4 second.
std::string firstPassFormat(const std::string& container) {
    if (container == "mp4" || container == "webm") return container;
    return "matroska";
}

// The output path without its last extension, followed by ".pass".
std::string passLog(const std::string& output) {
    auto dot = output.rfind('.');
    bool extension = dot != std::string::npos && dot + 1 < output.size() &&
                     output.find_first_of("/\\", dot + 1) == std::string::npos;
    return (extension ? output.substr(0, dot) : output) + ".pass";
}

}  // namespace

std::string ffmpegCommand(const state::EncodePreset& preset, const EncodePaths& paths, const ToolPaths& tools,
                          TargetSystem target) {
    std::string head = toolCommand(tools, "ffmpeg");
    bool twoPass = preset.twoPass && given(preset.targetBitrate);
    std::string video = videoGroup(preset, paths, twoPass);
    std::string main = mainLine(preset, paths, head, video);
    if (!twoPass) return main + " " + inQuotes(paths.output);

    std::string log = inQuotes(passLog(paths.output));
    std::string nullOutput = target == TargetSystem::Windows ? "NUL" : "/dev/null";
    std::string format = firstPassFormat(preset.container);
    std::string first = joinPieces({head, "-y", "-i", inQuotes(paths.input), "-map 0:v:0", video, "-pass 1",
                                    "-passlogfile", log, "-an", "-f", format, nullOutput});
    std::string second = main + " -pass 2 -passlogfile " + log + " " + inQuotes(paths.output);
    return first + "\n\n" + second;
}

}  // namespace qelvo::tools
