// Runs the real qelvo-cli waveform on generated media files.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "lib/waveform/peaks.h"
#include "media_files.h"

namespace qelvo::media {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace testing;

class WaveformCli : public ::testing::Test {
protected:
    // The process id keeps test programs running side by side in separate folders; tests within
    // one process reuse the name, each after the last has removed it.
    fs::path dir = fs::temp_directory_path() / ("qelvo-waveform-cli-" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }

    // Runs from inside dir, so relative names in args resolve there. The args reach the shell as
    // they are, so callers quote paths with shellWord.
    qelvo::testing::CliResult cli(const std::string& args) {
        return qelvo::testing::runCli(
            "cd " + qelvo::testing::shellWord(dir.string()) + " && " + QELVO_CLI + " " + args, dir);
    }
};

// The reference points into the constant table and stays valid; an unknown name throws, which
// fails the test.
const MediaFile& file(std::string_view name) {
    for (const auto& f : mediaFiles)
        if (f.name == name) return f;
    throw std::logic_error("no such test file");
}

TEST_F(WaveformCli, PrintsTheExactPeaksAndDuration) {
    for (const char* name : {"hevc-aac.mkv", "audio.flac"}) {
        const auto& f = file(name);
        auto r = cli("waveform " + qelvo::testing::shellWord(mediaPath(name)));
        ASSERT_EQ(r.status, 0) << name << ": " << r.err;
        EXPECT_EQ(r.err, "");
        auto samples = ffmpegFirstChannel(f);
        auto expected = waveform::reducePeaks(samples);
        auto out = json::parse(r.out);
        EXPECT_EQ(out.size(), 2u);
        EXPECT_EQ(out["durationMs"].get<double>(),
                  static_cast<double>(samples.size()) / sampleRate(f) * 1000);
        // Has to end the test on a mismatch, since the loop below indexes every pair.
        ASSERT_EQ(out["peaks"].size(), waveform::peakPairs) << name;
        for (std::size_t i = 0; i < waveform::peakPairs; ++i) {
            // Read back as doubles, the numbers are the samples' own values.
            ASSERT_EQ(out["peaks"][i], json::array({static_cast<double>(expected[i].min),
                                                    static_cast<double>(expected[i].max)}))
                << name << " pair " << i;
        }
    }
}

TEST_F(WaveformCli, ProgressGoesToStandardError) {
    auto r = cli("waveform --progress " + qelvo::testing::shellWord(mediaPath("hevc-opus.mkv")));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(json::parse(r.out)["peaks"].size(), waveform::peakPairs);
    // rfind limited to position 0 is a starts-with check. Standard output parsed as JSON above, so
    // no progress line was mixed into it.
    EXPECT_EQ(r.err.rfind("waveform: 0%\n", 0), 0u) << r.err;
    EXPECT_TRUE(r.err.ends_with("waveform: 100%\n")) << r.err;
}

TEST_F(WaveformCli, ReadsNamesWithAColonAsLocalFiles) {
    // FFmpeg takes text before a colon for a protocol, so this bare name would mean a network
    // address. An absolute path in front would no longer test that.
    fs::copy_file(mediaPath("audio.flac"), dir / "http:example.flac");
    auto r = cli("waveform http:example.flac");
    EXPECT_EQ(r.status, 0) << r.err;
}

}  // namespace
}  // namespace qelvo::media
