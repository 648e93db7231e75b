/*
 * Checks three small holders: a cell that grants one borrow at a time, a callable that is used up
 * by its call, and a value that is read back only as the type it was made with. Misuse of the
 * first two shows as a kuv::Panic, a wrong type as a null pointer.
 */
#include <kuv/base/any_value.hpp>
#include <kuv/base/borrow_cell.hpp>
#include <kuv/base/once_fn.hpp>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(BorrowCell, ReentrantUsePanicsWithTheCellsMessage) {
    kuv::BorrowCell<int> cell{1, "kuv: queue already in use"};
    // The guard has to live until the end of the test, as the cell counts as in use just that
    // long.
    auto guard = cell.borrow();
    *guard = 2;
    EXPECT_TRUE(cell.is_in_use());
    EXPECT_FALSE(cell.try_borrow().has_value());
    try {
        (void)cell.borrow();
        FAIL() << "expected a panic";
    } catch (const kuv::Panic& panic) {
        EXPECT_STREQ(panic.what(), "kuv: queue already in use");
    }
}

TEST(BorrowCell, ReleasedWhenTheGuardEndsEvenByException) {
    kuv::BorrowCell<int> cell{0};
    try {
        auto guard = cell.borrow();
        throw std::runtime_error("boom");
    } catch (const std::runtime_error&) {
    }
    // Unwinding destroyed the guard before the handler ran.
    EXPECT_FALSE(cell.is_in_use());
    EXPECT_EQ(*cell.borrow(), 0);
}

TEST(OnceFn, RunsOnceAndThenPanics) {
    auto owned = std::make_unique<int>(7);
    // The unique_ptr capture makes the lambda move-only.
    kuv::OnceFn<int(int)> fn = [p = std::move(owned)](int add) { return *p + add; };
    EXPECT_EQ(std::move(fn)(1), 8);
    EXPECT_FALSE(fn);
    EXPECT_THROW(std::move(fn)(1), kuv::Panic);
}

struct Base { virtual ~Base() = default; };
struct Derived : Base {};

TEST(AnyValue, MatchesOnlyTheExactType) {
    auto value = kuv::AnyValue::make<Derived>();
    EXPECT_TRUE(value.is<Derived>());
    EXPECT_NE(value.get<Derived>(), nullptr);
    // Being a base class of the stored type is not enough.
    EXPECT_EQ(value.get<Base>(), nullptr);

    auto number = kuv::AnyValue::make<int>(3);
    EXPECT_EQ(number.get<long>(), nullptr);
    EXPECT_EQ(*number.get<int>(), 3);
    EXPECT_FALSE(kuv::AnyValue{}.has_value());
}

} // namespace
