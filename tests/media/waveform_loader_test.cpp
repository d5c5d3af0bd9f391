/*
 * Decodes sample files on the loader's worker and checks what comes back through a UI queue that
 * the test pumps by hand. The fixture owns the queue and the result lists, while each test makes
 * its loader on the stack, so the loader is gone before the lists its callbacks write to. Nothing
 * reaches those lists until ui.runPending() runs, which lets a test start or cancel loads before a
 * result can be delivered.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "media/waveform_loader.h"
#include "media_files.h"
#include "virtual_time_dispatcher.h"

namespace qelvo::media {
namespace {

using namespace std::chrono_literals;
using testing::mediaDir;

struct Outcome {
    std::string file;
    AudioWaveform waveform;
    std::string error;
};

class Loader : public ::testing::Test {
protected:
    // Runs what the worker posts until `until` holds, for at most a minute.
    template <class F>
    void runUntil(F until) {
        // The deadline uses the real clock because decoding takes real time, whatever the virtual
        // clock of ui says.
        for (auto end = std::chrono::steady_clock::now() + 60s; !until();) {
            ASSERT_LT(std::chrono::steady_clock::now(), end);
            std::this_thread::sleep_for(5ms);
            ui.runPending();
        }
    }
    WaveformLoader::Done record(std::string file) {
        return [this, file](AudioWaveform w, std::string error) {
            done.push_back({file, std::move(w), error});
        };
    }

    std::string dir = mediaDir();
    platform::VirtualTimeDispatcher ui;
    std::vector<Outcome> done;
    std::vector<DecodeProgress> progress;
};

TEST_F(Loader, ResultsArriveOnTheUiThreadAndALaterLoadWins) {
    WaveformLoader loader(ui);
    loader.load(dir + "/hevc-aac.mkv", {}, record("first"));
    loader.load(
        dir + "/audio.flac", [&](DecodeProgress p) { progress.push_back(p); }, record("second"));
    runUntil([&] { return !done.empty(); });
    // A superseded load could still post late. The pause and the second pump give it that chance,
    // so one outcome means the first was dropped.
    std::this_thread::sleep_for(50ms);
    ui.runPending();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].file, "second");
    EXPECT_EQ(done[0].error, "");
    EXPECT_EQ(done[0].waveform.peaks.size(), waveform::peakPairs);
    EXPECT_EQ(done[0].waveform.durationMs, 3000);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().fraction, 1);
}

TEST_F(Loader, FailureGivesAnEmptyWaveformAndTheReason) {
    WaveformLoader loader(ui);
    loader.load(dir + "/video-only.mp4", {}, record("video"));
    runUntil([&] { return !done.empty(); });
    EXPECT_EQ(done[0].waveform.durationMs, 0);
    EXPECT_TRUE(done[0].waveform.peaks.empty());
    // Failure comes through the same callback as success, where the error is empty.
    EXPECT_EQ(done[0].error, "no audio stream");
}

TEST_F(Loader, CancelledOrDestroyedLoadsNeverReport) {
    {
        WaveformLoader loader(ui);
        loader.load(dir + "/hevc-aac.mkv", {}, record("cancelled"));
        loader.cancel();
        // The loader takes a new load after cancel(), and the end of the scope destroys it with
        // this one outstanding.
        loader.load(dir + "/vp9-opus.webm", {}, record("destroyed"));
    }
    std::this_thread::sleep_for(50ms);
    ui.runPending();
    EXPECT_TRUE(done.empty());
}

}  // namespace
}  // namespace qelvo::media
