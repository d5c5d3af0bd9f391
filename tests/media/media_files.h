#pragma once
// Media files for the tests, made with Debian's ffmpeg on first use and kept
// in the build folder: a few seconds of a small test picture with a quiet
// sine on the first audio channel and louder noise on the second.

#include <string>
#include <vector>

#include "../common/cli_run.h"

namespace qelvo::media::testing {

struct MediaFile {
    const char* name;
    int channels;      // 0: no audio
    const char* args;  // the ffmpeg arguments between the inputs and the output
};

// Inputs: 0 the picture, 1 the sine, 2 the noise; "[a]" is the stereo pair.
#define QELVO_STEREO "-filter_complex '[1][2]amerge=inputs=2[a]' -map '[a]' "
inline constexpr MediaFile mediaFiles[] = {
    {"h264-aac.mp4", 2, QELVO_STEREO "-map 0:v -c:v libx264 -preset ultrafast -c:a aac -ar 44100"},
    {"vp9-opus.webm", 2, QELVO_STEREO "-map 0:v -c:v libvpx-vp9 -deadline realtime -cpu-used 8 -c:a libopus"},
    {"hevc-aac.mkv", 2,
     QELVO_STEREO "-map 0:v -c:v libx265 -preset ultrafast -x265-params log-level=error -c:a aac"},
    {"hevc-opus.mkv", 1,
     "-map 0:v -map 1:a -c:v libx265 -preset ultrafast -x265-params log-level=error -c:a libopus"},
    {"audio.flac", 2, QELVO_STEREO "-c:a flac -ar 44100"},
    {"audio-24bit.flac", 1, "-map 1:a -c:a flac -sample_fmt s32"},
    {"video-only.mp4", 0, "-map 0:v -c:v libx264 -preset ultrafast"},
    // ADTS whose duration FFmpeg estimates from the bit rate of the quiet
    // start, far from the real length.
    {"stated-length-wrong.aac", 1,
     "-filter_complex '[1]volume=0,atrim=duration=2[q];[2]atrim=duration=1[n];[q][n]concat=n=2:v=0:a=1[a]' "
     "-map '[a]' -c:a aac -b:a 256k"},
};
#undef QELVO_STEREO

// The folder holding every file of mediaFiles.
std::string mediaDir();

// The path of one of mediaFiles.
std::string mediaPath(const std::string& name);

// What FFmpeg's command line decodes from the file: the first channel of the
// first audio stream as 32-bit floats.
std::vector<float> ffmpegFirstChannel(const MediaFile& f);

// The sample rate of the file's first audio stream, as ffprobe reads it.
int sampleRate(const MediaFile& f);

// Runs a shell command and returns its standard output; fails the test when
// the command fails.
std::string run(const std::string& command);

}  // namespace qelvo::media::testing
