#include "peaks.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace qelvo::waveform {

namespace {

// Samples are folded a segment at a time: one pass finds the segment's lowest
// and highest value, and every candidate whose current pair holds the whole
// segment takes those two; only a segment crossing a pair's end is scanned
// again, in the parts it is cut into, so the candidates cost little beyond
// the first pass.
constexpr std::size_t segmentLength = 256;
// A stated length is trusted to within this much of the real one; the
// candidates cover that range, at most this many of them (2 s at 48 kHz
// needs 97).
constexpr double statedLengthSlackSeconds = 2.0;
constexpr std::size_t maxCandidateWidths = 129;

// The comparisons are strict, as in the sample-by-sample rule: a value not
// below (above) the current one leaves it, so signed zeros and NaN come out
// as they would one sample at a time.
void lower(float& m, float x) { m = x < m ? x : m; }
void raise(float& m, float x) { m = x > m ? x : m; }

// The lowest and highest of `samples`, folded into a pair as the samples
// one by one would be.
std::pair<float, float> extremes(std::span<const float> samples) {
    float min = std::numeric_limits<float>::infinity();
    float max = -min;
    for (float x : samples) {
        lower(min, x);
        raise(max, x);
    }
    return {min, max};
}

}  // namespace

std::uint64_t samplesPerPair(std::uint64_t sampleCount) {
    return std::max<std::uint64_t>(1, sampleCount / peakPairs);
}

std::vector<Peak> reducePeaks(std::span<const float> samples) {
    PeakReduction reduction({samplesPerPair(samples.size())});
    reduction.add(samples);
    return *reduction.result();
}

PeakReduction::PeakReduction(std::vector<std::uint64_t> widths) {
    for (auto w : widths) {
        candidates_.push_back(Candidate{std::max<std::uint64_t>(1, w), {}});
        candidates_.back().pairs.reserve(peakPairs);
    }
}

void PeakReduction::add(std::span<const float> samples) {
    while (!samples.empty()) {
        auto n = std::min(samples.size(), segmentLength);
        addSegment(samples.first(n));
        samples = samples.subspan(n);
    }
}

void PeakReduction::fold(Candidate& c, float min, float max, std::uint64_t n) {
    lower(c.min, min);
    raise(c.max, max);
    c.filled += n;
    if (c.filled < c.width) return;
    // A pair that saw no comparable sample (all NaN) is (0, 0).
    c.pairs.push_back(c.min > c.max ? Peak{} : Peak{c.min, c.max});
    c.min = 1;
    c.max = -1;
    c.filled = 0;
}

void PeakReduction::addSegment(std::span<const float> segment) {
    auto whole = extremes(segment);
    for (auto& c : candidates_) {
        // Mostly the segment lies within the pair being filled; otherwise it
        // is cut where pairs end.
        for (std::size_t at = 0; at < segment.size() && c.pairs.size() < peakPairs;) {
            auto take =
                static_cast<std::size_t>(std::min<std::uint64_t>(segment.size() - at, c.width - c.filled));
            auto [min, max] = take == segment.size() ? whole : extremes(segment.subspan(at, take));
            fold(c, min, max, take);
            at += take;
        }
    }
    count_ += segment.size();
}

std::optional<std::vector<Peak>> PeakReduction::result() const {
    auto width = samplesPerPair(count_);
    for (const auto& c : candidates_) {
        if (c.width != width) continue;
        auto pairs = c.pairs;
        // Fewer samples than pairs: the pairs past the last sample read zeros.
        pairs.resize(peakPairs, Peak{0, 0});
        return pairs;
    }
    return std::nullopt;
}

std::vector<std::uint64_t> candidateWidths(double seconds, double rate) {
    double expected = seconds * rate, slack = statedLengthSlackSeconds * rate;
    if (!(expected >= 0) || !(slack >= 0)) return {};
    return widthsBetween(static_cast<std::uint64_t>(std::max(0.0, expected - slack)),
                         static_cast<std::uint64_t>(expected + slack), maxCandidateWidths);
}

std::vector<std::uint64_t> widthsBetween(std::uint64_t low, std::uint64_t high, std::size_t limit) {
    if (high < low) std::swap(low, high);
    auto first = samplesPerPair(low), last = samplesPerPair(high);
    auto middle = samplesPerPair(low + (high - low) / 2);
    std::vector<std::uint64_t> widths;
    for (std::uint64_t step = 0; widths.size() < limit; ++step) {
        bool added = false;
        if (middle + step <= last) widths.push_back(middle + step), added = true;
        if (step > 0 && middle >= first + step && widths.size() < limit)
            widths.push_back(middle - step), added = true;
        if (!added) break;
    }
    std::sort(widths.begin(), widths.end());
    return widths;
}

}  // namespace qelvo::waveform
