#pragma once
// The waveform's peaks: a list of audio samples reduced to 2000 pairs of the
// lowest and highest sample value, each pair covering floor(L / 2000)
// consecutive samples (at least one) of the L samples.
//
// The pair width depends on L, which a decoder knows only at the end, so the
// reduction can run for several candidate widths at once while the samples
// stream through, keeping nothing of the samples themselves; the candidate
// whose width matches the final count is the result.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace qelvo::waveform {

inline constexpr std::size_t peakPairs = 2000;

struct Peak {
    float min = 0;
    float max = 0;
    bool operator==(const Peak&) const = default;
};

// Samples per pair for L samples: max(1, floor(L / 2000)).
std::uint64_t samplesPerPair(std::uint64_t sampleCount);

// The reduction of a whole sample list.
std::vector<Peak> reducePeaks(std::span<const float> samples);

// The reduction fed in pieces, for every width in `widths` at once.
class PeakReduction {
public:
    explicit PeakReduction(std::vector<std::uint64_t> widths);

    // The next samples, in order.
    void add(std::span<const float> samples);
    // Samples given so far.
    std::uint64_t count() const { return count_; }
    // The peaks of all samples given, or nothing when the width they need was
    // not among the candidates.
    std::optional<std::vector<Peak>> result() const;

private:
    struct Candidate {
        std::uint64_t width;
        std::vector<Peak> pairs;   // finished pairs
        float min = 1, max = -1;   // the pair being filled
        std::uint64_t filled = 0;  // samples in it
    };
    static void fold(Candidate& c, float min, float max, std::uint64_t n);
    void addSegment(std::span<const float> segment);

    std::vector<Candidate> candidates_;
    std::uint64_t count_ = 0;
};

// The candidate widths for a stream stated to last `seconds` at `rate`
// samples per second: those of every count within 2 s of the stated one, at
// most 129 (those closest to it); none for a length that is not a number.
std::vector<std::uint64_t> candidateWidths(double seconds, double rate);

// The candidate widths for a sample count known to lie between `low` and
// `high`, at most `limit` of them (those closest to the middle of the range),
// in increasing order.
std::vector<std::uint64_t> widthsBetween(std::uint64_t low, std::uint64_t high, std::size_t limit);

}  // namespace qelvo::waveform
