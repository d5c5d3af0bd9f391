// The waveform subcommand: the peaks the editor draws, as JSON.

#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>

#include "arguments.h"
#include "command.h"
#include "input.h"
#include "media/audio_waveform.h"

namespace qelvo::cli {
namespace {

// The shortest text that reads back as the same number; JSON has no
// infinities, so those print as null.
void appendNumber(std::string& out, double v) {
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    char text[32];
    auto end = std::to_chars(text, text + sizeof text, v).ptr;
    out.append(text, end);
}

}  // namespace

int waveformCommand(const Args& args) {
    auto a = parseArgs(args, {}, {"--progress"}, 1);
    const std::string& file = a.positional[0];
    // Standard input cannot be read twice, which a wrong container duration needs.
    if (file == "-") throw UsageError("waveform needs a file, not standard input");
    std::function<void(media::DecodeProgress)> progress;
    if (a.has("--progress")) {
        progress = [](media::DecodeProgress p) {
            std::fprintf(stderr, "waveform: %s%d%%\n", p.pass > 1 ? "second pass, " : "",
                         static_cast<int>(std::floor(p.fraction * 100)));
        };
    }
    media::AudioWaveform w;
    try {
        w = media::decodeAudioWaveform(file, {}, progress);
    } catch (const media::MediaError& e) {
        throw InputError(file + ": " + e.what());
    }
    std::string out = "{\"durationMs\": ";
    appendNumber(out, w.durationMs);
    out += ", \"peaks\": [";
    for (std::size_t i = 0; i < w.peaks.size(); ++i) {
        out += i ? ", [" : "[";
        appendNumber(out, w.peaks[i].min);
        out += ", ";
        appendNumber(out, w.peaks[i].max);
        out += "]";
    }
    out += "]}\n";
    writeOut(out);
    return 0;
}

}  // namespace qelvo::cli
