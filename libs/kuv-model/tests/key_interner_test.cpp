/*
 * Checks the handles that intern gives out and what resolve makes of them: integers map to
 * themselves, other keys get consecutive table positions with the top bit set, and equal keys
 * share one handle even across racing threads. The table is shared by all tests of a process, so
 * most of them compare handles with one another and not with fixed numbers.
 */
#include <kuv/base/panic.hpp>
#include <kuv/model/key.hpp>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace kuv::model {
namespace {

// The interner is process-wide, so this holds only in a fresh process: CTest
// runs every test on its own, and in a whole run no earlier test interns.
TEST(AKeyInternerFresh, FirstHandlesStartAtTheTopBit) {
    const KeyHandle first = intern(Key::text("first key of the process"));
    EXPECT_EQ(first, interned_bit);
    EXPECT_EQ(intern(Key::text("second key of the process")), interned_bit + 1);
}

TEST(KeyInterner, IntegersAreTheirOwnHandles) {
    EXPECT_EQ(intern(Key::integer(5)), 5u);
    auto key = resolve(5);
    ASSERT_TRUE(key && key->as_integer());
    EXPECT_EQ(*key->as_integer(), 5u);
    // interned_bit is 2^63, the smallest value that Key::integer refuses.
    EXPECT_THROW(Key::integer(interned_bit), Panic);
}

TEST(KeyInterner, EqualTextsShareOneHandleAndTheFirstTextStays) {
    auto first = std::make_shared<const std::string>("shared text");
    auto second = std::make_shared<const std::string>("shared text");
    const KeyHandle handle = intern(Key::text(first));
    EXPECT_EQ(intern(Key::text(second)), handle);
    auto resolved = resolve(handle);
    ASSERT_TRUE(resolved && resolved->shared_text());
    // Compares addresses, not bytes: the table kept the first string object, and the second intern
    // only found it.
    EXPECT_EQ(resolved->shared_text()->get(), first.get());
}

TEST(KeyInterner, FormsAreDistinctAndRoundTrip) {
    Uuid uuid;
    for (std::uint8_t i = 0; i < 16; ++i) uuid.bytes[i] = i;
    const std::vector<Key> keys = {Key::uuid(uuid), Key::pair(1, 2), Key::pair(2, 1), Key::text("1")};
    std::vector<KeyHandle> handles;
    for (const auto& key : keys) {
        handles.push_back(intern(key));
        EXPECT_EQ(resolve(handles.back()), key);
    }
    for (std::size_t i = 0; i < handles.size(); ++i) {
        // Starting at i + 1 compares each pair once, six comparisons for four handles; the two
        // pairs differ only in the order of their numbers.
        for (std::size_t j = i + 1; j < handles.size(); ++j) EXPECT_NE(handles[i], handles[j]);
    }
}

TEST(KeyInterner, UnissuedIndexResolvesToNothing) {
    const KeyHandle last = intern(Key::text("the latest entry"));
    EXPECT_FALSE(resolve(last + 1000000));
}

TEST(KeyInterner, ThreadsRacingOnOneNewKeyGetOneHandle) {
    const KeyHandle before = intern(Key::text("race marker before"));
    std::vector<KeyHandle> results(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < results.size(); ++i) {
        // results has its full size before the threads start, so each writes its own element; i is
        // captured by value because the loop goes on changing it.
        threads.emplace_back([&, i] { results[i] = intern(Key::text("raced key")); });
    }
    for (auto& thread : threads) thread.join();
    for (KeyHandle handle : results) EXPECT_EQ(handle, results[0]);
    // The raced key takes before + 1, so this marker gets before + 2; a duplicate entry would push
    // it further.
    EXPECT_EQ(intern(Key::text("race marker after")), before + 2) << "the table grew by exactly one";
}

} // namespace
} // namespace kuv::model
