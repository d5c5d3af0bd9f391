#include "waveform_loader.h"

namespace qelvo::media {

WaveformLoader::WaveformLoader(platform::Dispatcher& dispatcher) : dispatcher_(dispatcher) {}

WaveformLoader::~WaveformLoader() { cancel(); }

void WaveformLoader::cancel() {
    ++current_;
    // Decoding checks for the stop between packets and inside blocking reads,
    // so the wait is short.
    if (worker_.joinable()) {
        worker_.request_stop();
        worker_.join();
    }
}

void WaveformLoader::load(std::string path, Progress progress, Done done) {
    cancel();
    auto id = current_;
    // Results posted by a load that has since been replaced or cancelled are dropped.
    auto onUiThread = [this, id](auto f) {
        dispatcher_.post(guard_.guarded([this, id, f = std::move(f)]() mutable {
            if (id == current_) f();
        }));
    };
    worker_ = std::jthread([path = std::move(path), progress = std::move(progress), done = std::move(done),
                            onUiThread](std::stop_token stop) {
        AudioWaveform result;
        std::string error;
        try {
            result = decodeAudioWaveform(path, stop, [&](DecodeProgress p) {
                if (progress) onUiThread([progress, p] { progress(p); });
            });
        } catch (const DecodeCancelled&) {
            return;
        } catch (const std::exception& e) {
            error = e.what();
        }
        onUiThread([done, result = std::move(result), error = std::move(error)]() mutable {
            done(std::move(result), std::move(error));
        });
    });
}

}  // namespace qelvo::media
