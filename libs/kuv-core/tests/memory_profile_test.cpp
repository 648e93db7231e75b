/*
 * Drives the sampling side of the memory profile by hand, with made-up readings in place of real
 * ones. The statistics are shared state, so each test calls init() first.
 */
#include <kuv/core/exit_report.hpp>
#include <kuv/core/memory_profile.hpp>

#include <gtest/gtest.h>

#include <deque>

namespace kuv::memory_profile {
namespace {

TEST(MemoryProfile, SamplesFoldIntoTheStatistics) {
    init();
    std::deque<std::optional<std::uint64_t>> samples{300, std::nullopt, 100, 200};
    const auto next = [&] {
        auto sample = samples.front();
        samples.pop_front();
        return sample;
    };
    // 300, 100 and 200 give count 3 and sum 600; the failed reading counts as taken but changes
    // neither.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(take_sample(next));
    const MemoryStats folded = *stats();
    EXPECT_EQ(folded.count, 3u);
    EXPECT_EQ(folded.sum, (ByteSum{0, 600}));
    EXPECT_EQ(folded.min, 100u);
    EXPECT_EQ(folded.max, 300u);
    EXPECT_EQ(folded.last, 200u);

    ASSERT_TRUE(take_sample([] { return std::nullopt; }));
    EXPECT_EQ(stats()->last, std::nullopt) << "an unreadable sample changes only the last one";
    EXPECT_EQ(stats()->count, 3u);
}

TEST(MemoryProfile, TheSumCarriesPast64Bits) {
    init();
    const std::uint64_t big = ~std::uint64_t{0};
    take_sample([&] { return big; });
    take_sample([&] { return big; });
    // Twice 2^64 - 1 is 2^64 + (2^64 - 2): a carry of 1 and a low half of big - 1.
    EXPECT_EQ(stats()->sum, (ByteSum{1, big - 1}));
}

TEST(MemoryProfile, TheLoopEndsWhenStoppedWithoutSampling) {
    init();
    stop();
    int samples = 0;
    // stop() comes first, so the loop must return before its first sample.
    sample_loop([&]() -> std::optional<std::uint64_t> { return ++samples; }, std::chrono::milliseconds(1));
    EXPECT_EQ(samples, 0);
    EXPECT_TRUE(kuv::resident_memory().value_or(0) > 0);
}

} // namespace
} // namespace kuv::memory_profile
