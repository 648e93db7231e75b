/*
 * Checks that the program's element identifier declarations fold without error into a registry
 * sorted by name, then looks up one entry to check its details.
 */
#include <kuv/element-ids/element_id.hpp>

#include <gtest/gtest.h>

#include <algorithm>

namespace kuv {
namespace {

TEST(ElementIds, TheProgramsDeclarationsFoldIntoOneEntryPerName) {
    EXPECT_EQ(element_id::declarations().size(), 93u);
    const auto& registry = element_id::registry();
    ASSERT_TRUE(registry.has_value()) << registry.error();
    // Five fewer than the 93 declarations, since repeated names share an entry: declaring a new
    // name raises both counts, repeating a known one only the first.
    EXPECT_EQ(registry->size(), 88u);
    EXPECT_TRUE(std::is_sorted(registry->begin(), registry->end(),
                               [](const auto& a, const auto& b) { return a.name < b.name; }));
    const auto search = std::find_if(registry->begin(), registry->end(), [](const auto& e) { return e.name == "kuv::search"; });
    ASSERT_NE(search, registry->end());
    EXPECT_EQ(search->component, "kuv-pieces");
    EXPECT_EQ(search->version, "0.7.15");
    EXPECT_TRUE(search->sites.empty());
}

} // namespace
} // namespace kuv
