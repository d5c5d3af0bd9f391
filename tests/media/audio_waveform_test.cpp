/*
 * Holds decodeAudioWaveform against FFmpeg's own command line: both read the same generated files,
 * and peaks and duration must match those computed from the samples FFmpeg prints. Files without
 * usable audio must fail with a MediaError that names the reason, and a stop request must end
 * decoding with DecodeCancelled.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "media/audio_waveform.h"
#include "media_files.h"

namespace qelvo::media {
namespace {

using namespace testing;

// Compares bytes rather than values, so 0.0 and -0.0 count as different; this needs a Peak without
// padding.
bool sameBits(const std::vector<waveform::Peak>& a, const std::vector<waveform::Peak>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(waveform::Peak)) == 0;
}

TEST(AudioWaveform, SameSamplesAsFfmpegForEveryContainerAndCodec) {
    for (const auto& f : mediaFiles) {
        if (f.channels == 0) continue;
        std::vector<DecodeProgress> progress;
        auto w = decodeAudioWaveform(mediaPath(f.name), {}, [&](DecodeProgress p) { progress.push_back(p); });
        auto samples = ffmpegFirstChannel(f);
        ASSERT_GT(samples.size(), 40'000u) << f.name;
        EXPECT_TRUE(sameBits(w.peaks, waveform::reducePeaks(samples))) << f.name;
        // Compared exactly, with no tolerance: 144000 samples at 48000 Hz have to give 3000 ms.
        EXPECT_EQ(w.durationMs, static_cast<double>(samples.size()) / sampleRate(f) * 1000) << f.name;
        // The left channel is the quiet sine, not the noise beside it.
        if (f.channels == 2) {
            auto loudest = std::max_element(w.peaks.begin(), w.peaks.end(),
                                            [](auto a, auto b) { return a.max < b.max; });
            EXPECT_LT(loudest->max, 0.2f) << f.name;
        }

        ASSERT_FALSE(progress.empty()) << f.name;
        EXPECT_EQ(progress.back().fraction, 1) << f.name;
        // This file's estimated length is wrong, so a second pass is expected; the fraction may
        // fall back between passes but not within one.
        bool restarted = std::string(f.name) == "stated-length-wrong.aac";
        EXPECT_EQ(progress.back().pass, restarted ? 2 : 1) << f.name;
        for (std::size_t i = 1; i < progress.size(); ++i) {
            if (progress[i].pass == progress[i - 1].pass) {
                EXPECT_GE(progress[i].fraction, progress[i - 1].fraction) << f.name;
            }
        }
    }
}

TEST(AudioWaveform, FilesWithoutDecodableAudioSayWhy) {
    std::string dir = mediaDir();
    // The temporary stream closes at the end of the statement, so the text is written out before
    // decoding starts.
    std::ofstream(dir + "/text.mkv") << "not a media file at all\n";
    std::ofstream(dir + "/empty.mp4");
    struct Case {
        std::string file, message;
    };
    for (const auto& c :
         {Case{"video-only.mp4", "no audio stream"}, Case{"missing.mkv", "cannot read the file"},
          Case{"text.mkv", "cannot read the file"}, Case{"empty.mp4", "cannot read the file"}}) {
        try {
            decodeAudioWaveform(dir + "/" + c.file, {});
            ADD_FAILURE() << c.file;
        } catch (const MediaError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.file << ": " << e.what();
        }
    }
}

TEST(AudioWaveform, StopsWhenAsked) {
    std::stop_source stop;
    int calls = 0;
    EXPECT_THROW(decodeAudioWaveform(mediaPath("hevc-aac.mkv"), stop.get_token(),
                                     [&](DecodeProgress) {
                                         if (++calls == 2) stop.request_stop();
                                     }),
                 DecodeCancelled);
    // No third report may follow the stop request made inside the second.
    EXPECT_EQ(calls, 2);
    // Changes nothing if the request above was made; the next call starts with a token that is
    // already stopped.
    stop.request_stop();
    EXPECT_THROW(decodeAudioWaveform(mediaPath("audio.flac"), stop.get_token()), DecodeCancelled);
}

}  // namespace
}  // namespace qelvo::media
