#include <kuv/reactive/reactive.hpp>

#include <gtest/gtest.h>

#include <string>

namespace kuv {
namespace {

TEST(Signal, ReadsWhatWasWritten) {
    Signal<std::string> name{"a"};
    name.set("b");
    EXPECT_EQ(name.get(), "b");
}

} // namespace
} // namespace kuv
