// Reading and writing SRT and ASS at 1k, 10k and 100k lines, ours beside
// libass and FFmpeg's demuxers, with a summary of MB/s and ratios.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "inputs.h"
#include "lib/subtitle/ass.h"
#include "lib/subtitle/srt.h"
#include "peers.h"

namespace qelvo::bench {
namespace {

// Each size is generated once and kept, so repetitions share the text. Callers fetch it before
// their timed loop starts, and the reference stays valid because a map does not move its entries
// when others are added.
const std::string& srtInput(int n) {
    static std::map<int, std::string> inputs;
    auto& s = inputs[n];
    if (s.empty()) s = makeSrt(n);
    return s;
}

const std::string& assInput(int n) {
    static std::map<int, std::string> inputs;
    auto& s = inputs[n];
    if (s.empty()) s = makeAss(n);
    return s;
}

template <class F>
void measure(benchmark::State& state, const std::string& input, F&& f) {
    // The result is also destroyed inside the loop, so freeing a parsed document is part of the
    // time. Every reader is rated by input size, which makes the rates comparable even though the
    // results differ in type.
    for (auto _ : state) benchmark::DoNotOptimize(f(input));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(input.size()));
}

void SrtRead_Qelvo(benchmark::State& s) {
    measure(s, srtInput(static_cast<int>(s.range(0))),
            [](const std::string& t) { return subtitle::parseSrt(t); });
}
void SrtRead_FFmpeg(benchmark::State& s) {
    measure(s, srtInput(static_cast<int>(s.range(0))),
            [](const std::string& t) { return ffmpegDemux(t, "srt"); });
}
void AssRead_Qelvo(benchmark::State& s) {
    measure(s, assInput(static_cast<int>(s.range(0))),
            [](const std::string& t) { return subtitle::parseAss(t); });
}
void AssRead_Libass(benchmark::State& s) {
    measure(s, assInput(static_cast<int>(s.range(0))), [](const std::string& t) { return libassRead(t); });
}
void AssRead_FFmpeg(benchmark::State& s) {
    measure(s, assInput(static_cast<int>(s.range(0))),
            [](const std::string& t) { return ffmpegDemux(t, "ass"); });
}
// The newline scan is the ceiling any line reader works under.
void SrtRead_NewlineScan(benchmark::State& s) {
    // Each memchr jump finds one newline and ++p steps past it; at the end the length is 0, memchr
    // returns null and the loop stops. makeSrt writes five newlines a cue, so 1000 cues count
    // 5000.
    measure(s, srtInput(static_cast<int>(s.range(0))), [](const std::string& t) {
        std::size_t n = 0;
        for (const char *p = t.data(), *end = p + t.size();
             (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))); ++p)
            ++n;
        return n;
    });
}

// Writing: the bytes written per second from an already read document.
template <class Doc, class W>
void measureWrite(benchmark::State& s, const Doc& doc, W&& write) {
    // Each pass writes the same document, so the last size stands for all of them. The rate is
    // based on output bytes, unlike measure, which uses input bytes.
    std::size_t bytes = 0;
    for (auto _ : s) {
        auto out = write(doc);
        bytes = out.size();
        benchmark::DoNotOptimize(out);
    }
    s.SetBytesProcessed(static_cast<std::int64_t>(s.iterations() * bytes));
}
void SrtWrite_Qelvo(benchmark::State& s) {
    // Parsing happens while the argument is evaluated, before the timed loop, so only writeSrt is
    // measured.
    measureWrite(s, subtitle::parseSrt(srtInput(static_cast<int>(s.range(0)))),
                 [](const auto& d) { return subtitle::writeSrt(d); });
}
void AssWrite_Qelvo(benchmark::State& s) {
    measureWrite(s, subtitle::parseAss(assInput(static_cast<int>(s.range(0)))),
                 [](const auto& d) { return subtitle::writeAss(d); });
}

// A script of 1000 lines carrying a 5 MB [Fonts] section, read and written.
const std::string& fontsInput() {
    // 5u << 20 is 5242880 bytes, exactly 65536 lines of 80 characters; the line breaks come on
    // top.
    static const std::string s = makeAssWithFonts(1000, 5u << 20);
    return s;
}
void AssReadFonts_Qelvo(benchmark::State& s) {
    measure(s, fontsInput(), [](const std::string& t) { return subtitle::parseAss(t); });
}
void AssWriteFonts_Qelvo(benchmark::State& s) {
    measureWrite(s, subtitle::parseAss(fontsInput()), [](const auto& d) { return subtitle::writeAss(d); });
}

// The machine is shared: each size runs three times and the summary takes the
// best rate, the run least disturbed by other work.
double largest(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }
// The statistic is applied to the times as well as to the rate, so the "max" row shows the longest
// time beside the best rate, possibly from different runs.
#define SIZES                           \
    ->Arg(1000)                         \
        ->Arg(10000)                    \
        ->Arg(100000)                   \
        ->Unit(benchmark::kMicrosecond) \
        ->Repetitions(3)                \
        ->DisplayAggregatesOnly(true)   \
        ->ComputeStatistics("max", largest)
BENCHMARK(SrtRead_Qelvo) SIZES;
BENCHMARK(SrtRead_FFmpeg) SIZES;
BENCHMARK(SrtRead_NewlineScan) SIZES;
BENCHMARK(SrtWrite_Qelvo) SIZES;
BENCHMARK(AssRead_Qelvo) SIZES;
BENCHMARK(AssRead_Libass) SIZES;
BENCHMARK(AssRead_FFmpeg) SIZES;
BENCHMARK(AssWrite_Qelvo) SIZES;
// One fixed input, so no sizes, and no "max" statistic either: Collector skips these two and they
// appear only in the console table.
BENCHMARK(AssReadFonts_Qelvo)->Unit(benchmark::kMillisecond);
BENCHMARK(AssWriteFonts_Qelvo)->Unit(benchmark::kMillisecond);

// Keeps every run's rate so the summary can set ours against the peers.
class Collector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> mbPerSecond;  // "SrtRead_Qelvo/100000" -> best MB/s

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            auto it = r.counters.find("bytes_per_second");
            // Only the "max" row over the repetitions is kept; mean, median and the like would
            // overwrite it under the same key.
            if (it != r.counters.end() && r.run_type == Run::RT_Aggregate && r.aggregate_name == "max")
                mbPerSecond[r.run_name.function_name + "/" + r.run_name.args] = it->second.value / 1e6;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

void printSummary(const Collector& c) {
    // A benchmark that did not run, for instance because of a filter, counts as 0 here, and the
    // ratios below guard against dividing by it. Names are matched as text, so a renamed benchmark
    // would silently show 0.
    auto rate = [&](const std::string& name) {
        auto it = c.mbPerSecond.find(name);
        return it == c.mbPerSecond.end() ? 0.0 : it->second;
    };
    std::printf("\nSummary (best of 3, MB/s; ratio = ours / fastest peer)\n");
    std::printf("%-8s %-6s %10s %10s %10s %10s %8s %10s\n", "lines", "format", "ours read", "libass",
                "FFmpeg", "ours write", "ratio", "write/read");
    for (int n : {1000, 10000, 100000}) {
        std::string size = std::to_string(n);
        size.insert(0, 1, '/');
        double srt = rate("SrtRead_Qelvo" + size), srtPeer = rate("SrtRead_FFmpeg" + size);
        double srtWrite = rate("SrtWrite_Qelvo" + size);
        // No benchmark runs libass on SRT, hence the dash. At 300 MB/s against 100 for FFmpeg the
        // ratio prints as 3.0x.
        std::printf("%-8d %-6s %10.0f %10s %10.0f %10.0f %7.1fx %9.2fx\n", n, "srt", srt, "-", srtPeer,
                    srtWrite, srtPeer > 0 ? srt / srtPeer : 0, srt > 0 ? srtWrite / srt : 0);
        double ass = rate("AssRead_Qelvo" + size), libass = rate("AssRead_Libass" + size),
               ffAss = rate("AssRead_FFmpeg" + size), assWrite = rate("AssWrite_Qelvo" + size);
        // The ratio is set against the faster peer; one without a result is 0 and loses.
        double fastest = libass > ffAss ? libass : ffAss;
        std::printf("%-8d %-6s %10.0f %10.0f %10.0f %10.0f %7.1fx %9.2fx\n", n, "ass", ass, libass, ffAss,
                    assWrite, fastest > 0 ? ass / fastest : 0, ass > 0 ? assWrite / ass : 0);
    }
}

// One call each on fresh 100k-line inputs, before anything is warm.
void printColdRuns() {
    // The input is built before the clock starts, and the result is freed before it stops.
    auto once = [](const char* what, const std::string& input, auto&& f) {
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(f(input));
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::printf("  %-16s %8.0f MB/s\n", what, static_cast<double>(input.size()) / 1e6 / s);
    };
    std::string srt = makeSrt(100000), ass = makeAss(100000);
    std::printf("First (cold) run, 100k lines:\n");
    once("SRT ours", srt, [](const std::string& t) { return subtitle::parseSrt(t); });
    once("SRT FFmpeg", srt, [](const std::string& t) { return ffmpegDemux(t, "srt"); });
    once("ASS ours", ass, [](const std::string& t) { return subtitle::parseAss(t); });
    // The first libass call of the process, so its time includes setting up the library handle.
    once("ASS libass", ass, [](const std::string& t) { return libassRead(t); });
    once("ASS FFmpeg", ass, [](const std::string& t) { return ffmpegDemux(t, "ass"); });
    std::printf("\n");
}

}  // namespace
}  // namespace qelvo::bench

int main(int argc, char** argv) {
    // The cold runs only make sense for a whole run, not a filtered one.
    bool filtered = false;
    // Has to come before Initialize, which removes the flags it knows from argv. Comparing 18
    // characters matches just the prefix, so "--benchmark_filter=Ass" counts too.
    for (int i = 1; i < argc; ++i) filtered |= std::strncmp(argv[i], "--benchmark_filter", 18) == 0;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Comes before the benchmarks, which would warm up the code and the allocator.
    if (!filtered) qelvo::bench::printColdRuns();
    qelvo::bench::Collector collector;
    // The collector takes the place of the default console reporter, and printSummary reads the
    // rates it gathered.
    benchmark::RunSpecifiedBenchmarks(&collector);
    qelvo::bench::printSummary(collector);
    benchmark::Shutdown();
    return 0;
}
