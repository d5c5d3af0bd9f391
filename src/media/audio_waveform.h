#pragma once
// The waveform of a media file's audio: the first channel of its first audio
// stream, decoded to floating-point samples as FFmpeg converts them, at the
// stream's own rate, and reduced to the peak pairs while it streams through.
// Memory stays the same whatever the file's length.

#include <functional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include "lib/waveform/peaks.h"

namespace qelvo::media {

struct AudioWaveform {
    double durationMs = 0;  // decoded samples / rate * 1000
    std::vector<waveform::Peak> peaks;
};

// How far decoding has read into the file. The pair width needs the final
// sample count; when the container's duration turns out wrong (or is
// missing), the file is decoded a second time, and `pass` is 2.
struct DecodeProgress {
    int pass = 1;
    double fraction = 0;  // of the file's bytes, 0 to 1
};

// The file cannot be read, or holds no audio that decodes, or FFmpeg's
// libraries cannot be loaded. The message says why, without the file's name.
struct MediaError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The message of a file that plays but has no audio track: the interface's
// placeholder already says so, every other message is shown as the reason.
inline constexpr const char* noAudioStream = "no audio stream";

// Decoding stopped because `stop` was requested.
struct DecodeCancelled : std::runtime_error {
    DecodeCancelled() : std::runtime_error("decoding cancelled") {}
};

// Decodes on the calling thread. `progress` is called on it now and then.
AudioWaveform decodeAudioWaveform(const std::string& path, std::stop_token stop,
                                  const std::function<void(DecodeProgress)>& progress = {});

}  // namespace qelvo::media
