// How long the UI thread waits when a running waveform decode is replaced or
// the editor is left: WaveformLoader::cancel() while the loader decodes a
// real episode (QELVO_BENCH_MEDIA names it; run.sh passes the 24-minute one).
#include "media/waveform_loader.h"
#include "virtual_time_dispatcher.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

using namespace qelvo;

void BM_CancelRunningDecode(benchmark::State& state) {
    const char* file = std::getenv("QELVO_BENCH_MEDIA");
    if (!file) {
        state.SkipWithError("QELVO_BENCH_MEDIA must name a media file");
        return;
    }
    platform::VirtualTimeDispatcher ui;
    media::WaveformLoader loader(ui);
    for (auto _ : state) {
        state.PauseTiming();
        loader.load(file, {}, [](media::AudioWaveform, std::string) {});
        // Well into decoding, past opening the file.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        state.ResumeTiming();
        loader.cancel();
    }
}
BENCHMARK(BM_CancelRunningDecode)->Iterations(30)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
