/*
 * Checks the reduction of audio samples to a fixed number of min/max pairs. A slow, plain version
 * written here serves as the reference: the library's result must match it to the sign of zero,
 * both for a whole list and for samples fed in pieces. The piecewise reduction has to be told
 * candidate widths before the length is known, so the later tests cover how those widths are
 * chosen and what happens when the right one is absent.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "lib/waveform/peaks.h"

namespace qelvo::waveform {
namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// The reduction written out sample by sample, as plainly as it is defined.
std::vector<Peak> plainReduction(const std::vector<float>& s) {
    // Whole division, with 1 as the floor: 4001 samples give width 2, and the last sample belongs
    // to no pair.
    std::uint64_t per = std::max<std::uint64_t>(1, s.size() / peakPairs);
    std::vector<Peak> out;
    for (std::uint64_t i = 0; i < peakPairs; ++i) {
        // The bounds start crossed, so a pair that sees no number ends with min above max. They
        // also show through: a pair of samples that are all 3 keeps 1 as its min.
        float min = 1, max = -1;
        for (std::uint64_t j = i * per; j < i * per + per; ++j) {
            // Positions past the end read as silence, which makes the pairs beyond a short list
            // {0, 0}.
            float v = j < s.size() ? s[j] : 0.0f;
            // Strict comparisons do two jobs: NaN fails both and is skipped, and a zero of the
            // other sign does not replace the first.
            if (v < min) min = v;
            if (v > max) max = v;
        }
        out.push_back(min > max ? Peak{0, 0} : Peak{min, max});
    }
    return out;
}

std::vector<float> sine(std::size_t n) {
    std::vector<float> s(n);
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<float>(std::sin(i * 0.001) * 0.8);
    return s;
}

// Bitwise, so that signed zeros count.
bool same(const std::vector<Peak>& a, const std::vector<Peak>& b) {
    // The size is compared first, since std::equal takes the second list's length on trust. The
    // sign bits are needed because == holds 0.0 and -0.0 equal.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](Peak x, Peak y) {
               return std::signbit(x.min) == std::signbit(y.min) &&
                      std::signbit(x.max) == std::signbit(y.max) && x == y;
           });
}

TEST(Peaks, PairWidth) {
    struct Case {
        std::uint64_t count, width;
    };
    // The width changes only at whole multiples of 2000: 3999 still gives 1 and 4000 gives 2.
    for (auto [count, width] : {Case{0, 1}, Case{1, 1}, Case{1999, 1}, Case{2000, 1}, Case{3999, 1},
                                Case{4000, 2}, Case{69'120'000, 34'560}}) {
        EXPECT_EQ(samplesPerPair(count), width) << count;
    }
}

TEST(Peaks, ExactCases) {
    struct Case {
        const char* name;
        std::vector<float> samples;
        std::vector<std::pair<std::size_t, Peak>> expected;  // pair index and pair
    };
    std::vector<float> exact(2000), remainder(4001), silence(5000, 0.0f), outside(4000, 3.0f);
    // Signs alternate along a rising ramp. The first sample is -1 times 0, a negative zero, which
    // is why pair 0 expects -0.0f.
    for (std::size_t i = 0; i < exact.size(); ++i) exact[i] = (i % 2 ? 1 : -1) * (i / 2000.0f);
    // The ramp rises, so each pair's min is its first sample and its max the second; pair 1999
    // covers samples 3998 and 3999.
    for (std::size_t i = 0; i < remainder.size(); ++i) remainder[i] = -0.5f + i * 0.0001f;
    remainder[4000] = -1;  // the 4001st sample is past 2000 pairs of 2
    // 6000 samples make the width 3, so pair 1 is samples 3 to 5 and pair 2 is samples 6 to 8.
    std::vector<float> nanPairs(6000, 0.25f);
    nanPairs[3] = nanPairs[4] = nanPairs[5] = nan;  // pair 1 sees only NaN
    nanPairs[6] = nan;                              // pair 2 still has a number
    // Pair 0 now holds 3 and -2 and gives {-2, 3}; the other pairs hold only 3 and give {1, 3}.
    outside[1] = -2;
    std::vector<float> zeros(4000, 0.5f);
    zeros[0] = 0.0f;
    zeros[1] = -0.0f;  // equal to the first: the first stays
    Case cases[] = {
        {"empty", {}, {{0, {0, 0}}, {1999, {0, 0}}}},
        {"fewer than 2000",
         {0.5f, -0.25f, nan},
         {{0, {0.5f, 0.5f}}, {1, {-0.25f, -0.25f}}, {2, {0, 0}}, {3, {0, 0}}}},
        {"exactly 2000",
         exact,
         {{0, {-0.0f, -0.0f}}, {1, {1 / 2000.0f, 1 / 2000.0f}}, {1999, {1999 / 2000.0f, 1999 / 2000.0f}}}},
        {"remainder unused",
         remainder,
         {{0, {-0.5f, -0.5f + 0.0001f}}, {1999, {-0.5f + 3998 * 0.0001f, -0.5f + 3999 * 0.0001f}}}},
        {"silence", silence, {{0, {0, 0}}, {1000, {0, 0}}, {1999, {0, 0}}}},
        {"min above max is zero", nanPairs, {{0, {0.25f, 0.25f}}, {1, {0, 0}}, {2, {0.25f, 0.25f}}}},
        {"outside -1..1 keeps the start values", outside, {{0, {-2, 3}}, {1, {1, 3}}}},
        {"signed zeros", zeros, {{0, {0.0f, 0.0f}}, {1, {0.5f, 0.5f}}}},
    };
    for (const auto& c : cases) {
        auto peaks = reducePeaks(c.samples);
        // Must stop the test on failure, because the loop below indexes up to pair 1999.
        ASSERT_EQ(peaks.size(), peakPairs) << c.name;
        EXPECT_TRUE(same(peaks, plainReduction(c.samples))) << c.name;
        for (auto [i, p] : c.expected) {
            EXPECT_EQ(peaks[i], p) << c.name << " pair " << i;
            EXPECT_EQ(std::signbit(peaks[i].min), std::signbit(p.min)) << c.name << " pair " << i;
            EXPECT_EQ(std::signbit(peaks[i].max), std::signbit(p.max)) << c.name << " pair " << i;
        }
    }
}

TEST(Peaks, PiecesAndCandidatesGiveTheWholeListReduction) {
    // The fixed seed makes the pieces repeat from run to run.
    std::mt19937 rng(7);
    for (std::size_t n : {1999u, 2000u, 4001u, 123'457u, 600'001u}) {
        auto samples = sine(n);
        std::uniform_int_distribution<std::size_t> piece(1, 3000);
        samples[n / 3] = nan;
        samples[n / 2] = -0.0f;
        // The true length lies inside the range, so its width is among the candidates: 123457
        // samples give 57 to 66, and 61 is needed. The lower end is held at 0 because the
        // subtraction is unsigned.
        auto widths = widthsBetween(n > 9000 ? n - 9000 : 0, n + 9000, 64);
        PeakReduction reduction(widths);
        for (std::size_t at = 0; at < n;) {
            // Cuts the last piece to what is left; pieces are at least 1 long, so the loop ends.
            auto k = std::min(piece(rng), n - at);
            reduction.add(std::span(samples).subspan(at, k));
            at += k;
        }
        EXPECT_EQ(reduction.count(), n);
        auto peaks = reduction.result();
        ASSERT_TRUE(peaks) << n;
        EXPECT_TRUE(same(*peaks, plainReduction(samples))) << n;
    }
}

TEST(Peaks, WidthNotAmongCandidatesGivesNothing) {
    PeakReduction reduction({5, 6});
    reduction.add(sine(14'000));  // needs 7
    EXPECT_FALSE(reduction.result());
    // Even no samples at all need width 1, which an empty candidate list lacks.
    EXPECT_FALSE(PeakReduction({}).result());
}

TEST(Peaks, CandidateWidths) {
    struct Case {
        std::uint64_t low, high;
        std::size_t limit;
        std::vector<std::uint64_t> widths;
    };
    // In order: a low end of 0 still starts at width 1, equal ends give one width, a limit of 3
    // keeps the middle of 10 to 20, and swapped ends give the same range as ordered ones.
    for (const auto& c :
         {Case{0, 5000, 10, {1, 2}}, Case{20'000, 20'000, 10, {10}}, Case{20'000, 40'000, 3, {14, 15, 16}},
          Case{40'000, 20'000, 50, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}}}) {
        EXPECT_EQ(widthsBetween(c.low, c.high, c.limit), c.widths) << c.low << ".." << c.high;
    }
}

TEST(Peaks, CandidateWidthsFromAStatedLength) {
    // 48000 / 2000 = 24 and 240000 / 2000 = 120, which makes 97 widths with both ends counted.
    auto w = candidateWidths(3, 48'000);  // 144000 samples, give or take 96000
    EXPECT_EQ(w.front(), 24u);
    EXPECT_EQ(w.back(), 120u);
    EXPECT_EQ(w.size(), 97u);
    w = candidateWidths(1440, 48'000);  // 24 minutes: width 34560
    EXPECT_EQ(w.front(), 34'560u - 48);
    EXPECT_EQ(w.back(), 34'560u + 48);
    w = candidateWidths(1440, 96'000);  // width 69120, capped around it
    // 64 widths on either side and the middle one make 129.
    EXPECT_EQ(w.size(), 129u);
    EXPECT_EQ(w.front(), 69'120u - 64);
    EXPECT_EQ(w.back(), 69'120u + 64);
    // Half a second is 24000 samples, less than the margin, so the range is held at width 1.
    EXPECT_EQ(candidateWidths(0.5, 48'000).front(), 1u);
    EXPECT_TRUE(candidateWidths(std::nan(""), 48'000).empty());
}

}  // namespace
}  // namespace qelvo::waveform
