/*
 * Checks opening a library and looking up a typed function in it, with failures reported by
 * result.
 */
#include <kuv/base/library_loader.hpp>

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(LibraryLoader, OpensAFileAndResolvesFunctionsByType) {
    const auto loader = kuv::LibraryLoader::dynamic();
    void* libc = loader.open("libc.so.6");
    ASSERT_NE(libc, nullptr);
    decltype(&std::strlen) length = nullptr;
    ASSERT_TRUE(loader.resolve_into(libc, "strlen", length));
    EXPECT_EQ(length("four"), 4u);

    EXPECT_FALSE(loader.resolve_into(libc, "kuv_no_such_function", length));
    // A failed lookup clears the pointer, so the earlier strlen address does not linger.
    EXPECT_EQ(length, nullptr);
    EXPECT_EQ(loader.open("libkuv-no-such-library.so.0"), nullptr);
}

} // namespace
