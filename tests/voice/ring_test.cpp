#include <atomic>
#include <numeric>
#include <thread>

#include <gtest/gtest.h>

#include "voice/ring.h"

using tw::Ring;

namespace {

std::vector<float> seq(int from, int to)  // from..to inclusive
{
    std::vector<float> v;
    for (int i = from; i <= to; ++i) v.push_back(static_cast<float>(i));
    return v;
}

// A ring sized in samples (capacity = seconds * 16000).
Ring ringOf(int samples) { return Ring(samples / 16000.0); }

struct Step {
    int add = 0;     // add the next `add` numbered samples
    bool wipe = false;
};

struct RingCase {
    const char* name;
    int capacity;
    std::vector<Step> steps;
    std::vector<float> samples;
    std::int64_t total;
};
// Names the case in test listings.
void PrintTo(const RingCase& c, std::ostream* os) { *os << c.name; }


class RingTable : public ::testing::TestWithParam<RingCase> {};

TEST_P(RingTable, HoldsTheLastSamplesAndCountsAll)
{
    const RingCase& c = GetParam();
    Ring r = ringOf(c.capacity);
    ASSERT_EQ(r.capacity(), c.capacity);
    int next = 1;
    for (const Step& s : c.steps) {
        if (s.wipe) r.wipe();
        if (s.add > 0) {
            auto v = seq(next, next + s.add - 1);
            r.add(v.data(), s.add);
            next += s.add;
        } else if (!s.wipe) {
            r.add(nullptr, 0);
        }
    }
    const Ring::Snapshot snap = r.snapshot();
    EXPECT_EQ(snap.samples, c.samples);
    EXPECT_EQ(snap.total, c.total);
    EXPECT_TRUE(r.unusedCellsZero());
}

INSTANTIATE_TEST_SUITE_P(
    Ring, RingTable,
    ::testing::Values(
        RingCase{"fresh", 8, {}, {}, 0},
        RingCase{"tenIntoEight", 8, {{10}}, seq(3, 10), 10},
        RingCase{"fivePlusFive", 8, {{5}, {5}}, seq(3, 10), 10},
        RingCase{"partlyFilled", 8, {{3}}, seq(1, 3), 3},
        RingCase{"wrapTwice", 8, {{7}, {7}, {7}}, seq(14, 21), 21},
        RingCase{"farBeyondCapacity", 8, {{3}, {29}}, seq(25, 32), 32},
        RingCase{"wipeKeepsTotal", 8, {{6}, {0, true}}, {}, 6},
        RingCase{"totalAcrossWipe", 160, {{100}, {0, true}, {50}}, seq(101, 150), 150},
        RingCase{"wrappedThenWiped", 8, {{11}, {0, true}, {2}}, seq(12, 13), 13},
        RingCase{"addNothing", 8, {{4}, {0}}, seq(1, 4), 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Ring, CapacityFromSecondsIsTruncated)
{
    EXPECT_EQ(Ring(4.5).capacity(), 72000);
    EXPECT_EQ(Ring(16.0).capacity(), 256000);
    EXPECT_EQ(Ring(0.00001).capacity(), 0);
}

TEST(Ring, WipeZeroesEveryCell)
{
    Ring r = ringOf(8);
    auto v = seq(1, 11);
    r.add(v.data(), 11);
    r.wipe();
    EXPECT_TRUE(r.snapshot().samples.empty());
    EXPECT_TRUE(r.unusedCellsZero());  // with nothing valid, that is all eight cells
}

TEST(Ring, LastSecondsOfTheListenerRing)
{
    Ring r(4.5);
    std::vector<float> second(16000);
    for (int s = 0; s < 6; ++s) {
        std::fill(second.begin(), second.end(), static_cast<float>(s));
        r.add(second.data(), 16000);
    }
    const auto snap = r.snapshot();
    ASSERT_EQ(snap.samples.size(), 72000u);
    EXPECT_EQ(snap.total, 96000);
    // Second 0 and the first half of second 1 have been overwritten.
    EXPECT_EQ(snap.samples.front(), 1.0f);
    EXPECT_EQ(snap.samples[7999], 1.0f);
    EXPECT_EQ(snap.samples[8000], 2.0f);
    EXPECT_EQ(snap.samples.back(), 5.0f);
}

// Samples numbered by their running index: every snapshot must be a run of consecutive
// numbers ending at total - 1, or samples and total came from different moments.
TEST(Ring, SnapshotsPairSamplesWithTheirTotal)
{
    Ring r = ringOf(4000);
    std::atomic<bool> enough{false};
    std::thread writer([&] {
        std::vector<float> buf(333);
        std::int64_t n = 0;
        // Float holds every integer exactly up to 2^24.
        while (!enough && n < (1 << 24) - 1000) {
            for (auto& v : buf) v = static_cast<float>(n++);
            r.add(buf.data(), static_cast<std::int64_t>(buf.size()));
        }
    });
    int checked = 0;
    bool consistent = true;
    for (int round = 0; round < 200000 && checked < 300 && consistent; ++round) {
        const auto snap = r.snapshot();
        if (snap.samples.empty()) continue;
        consistent = snap.samples.back() == static_cast<float>(snap.total - 1);
        for (std::size_t i = 1; consistent && i < snap.samples.size(); ++i)
            consistent = snap.samples[i] == snap.samples[i - 1] + 1.0f;
        ++checked;
    }
    enough = true;
    writer.join();
    EXPECT_TRUE(consistent);
    EXPECT_GT(checked, 0);
}

}  // namespace
