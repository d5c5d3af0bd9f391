// waveform_pipe_reducer SECONDS RATE: reduces mono 32-bit float samples read
// from standard input (ffmpeg ... -f f32le -) to the peak pairs, with the
// candidate pair widths that SECONDS at RATE allow, and prints them as
// qelvo-cli waveform does. Exit status 1 when the stated length was wrong.

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "lib/waveform/peaks.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: waveform_pipe_reducer SECONDS RATE < samples.f32le\n");
        return 2;
    }
    double rate = std::atof(argv[2]);
    qelvo::waveform::PeakReduction reduction(qelvo::waveform::candidateWidths(std::atof(argv[1]), rate));
    std::vector<float> buffer(1 << 16);
    for (std::size_t n; (n = std::fread(buffer.data(), sizeof(float), buffer.size(), stdin)) > 0;)
        reduction.add(std::span(buffer.data(), n));
    auto peaks = reduction.result();
    if (!peaks) return 1;
    std::printf("{\"durationMs\": %.17g, \"peaks\": [", static_cast<double>(reduction.count()) / rate * 1000);
    for (std::size_t i = 0; i < peaks->size(); ++i)
        std::printf("%s[%.9g, %.9g]", i ? ", " : "", (*peaks)[i].min, (*peaks)[i].max);
    std::printf("]}\n");
    return 0;
}
