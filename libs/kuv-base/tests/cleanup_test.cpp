/*
 * Checks that a Cleanup runs its callable once at scope end, also during unwinding, unless it was
 * cancelled.
 */
#include <kuv/base/cleanup.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <utility>

namespace {

TEST(Cleanup, RunsOnceWhenItsScopeEnds) {
    int runs = 0;
    {
        kuv::Cleanup cleanup = [&] { ++runs; };
        EXPECT_EQ(runs, 0);
    }
    EXPECT_EQ(runs, 1);
}

TEST(Cleanup, RunsWhenAnExceptionLeavesTheScope) {
    bool in_use = true;
    try {
        kuv::Cleanup release = [&] { in_use = false; };
        throw std::runtime_error("boom");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(in_use);
}

TEST(Cleanup, CancelDropsTheCallableUnrun) {
    int runs = 0;
    {
        kuv::Cleanup cleanup = [&] { ++runs; };
        std::move(cleanup).cancel();
    }
    EXPECT_EQ(runs, 0);
}

TEST(Cleanup, AMoveHandsOverTheCallableSoItStillRunsOnce) {
    int runs = 0;
    {
        kuv::Cleanup first = [&] { ++runs; };
        {
            auto second = std::move(first);
        }
        // The inner scope ended the new owner, so the callable has run already; the emptied first
        // must add nothing.
        EXPECT_EQ(runs, 1);
    }
    EXPECT_EQ(runs, 1);
}

TEST(Cleanup, OwnsAMoveOnlyCallable) {
    auto flag = std::make_shared<bool>(false);
    {
        // The callable holds its own reference to the flag, so the test can still read it after
        // the callable is destroyed.
        kuv::Cleanup cleanup = [owned = std::make_unique<int>(1), flag] { *flag = *owned == 1; };
    }
    EXPECT_TRUE(*flag);
}

} // namespace
