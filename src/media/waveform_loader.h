#pragma once
// Decodes a media file's waveform on a worker thread for the interface. A
// later load cancels the one before and is the only one whose callbacks run;
// cancel() and destruction stop the current one. Callbacks run on the UI
// thread through the dispatcher.

#include <functional>
#include <string>
#include <thread>

#include "media/audio_waveform.h"
#include "platform/dispatcher.h"
#include "platform/lifetime_guard.h"

namespace qelvo::media {

class WaveformLoader {
public:
    using Progress = std::function<void(DecodeProgress)>;
    // `error` is empty on success; on failure the waveform is empty with
    // duration 0, and `error` says why.
    using Done = std::function<void(AudioWaveform waveform, std::string error)>;

    explicit WaveformLoader(platform::Dispatcher& dispatcher);
    ~WaveformLoader();
    WaveformLoader(const WaveformLoader&) = delete;
    WaveformLoader& operator=(const WaveformLoader&) = delete;

    void load(std::string path, Progress progress, Done done);
    void cancel();

private:
    platform::Dispatcher& dispatcher_;
    std::jthread worker_;
    std::uint64_t current_ = 0;  // the load whose callbacks may run; UI thread only
    platform::LifetimeGuard guard_;
};

}  // namespace qelvo::media
