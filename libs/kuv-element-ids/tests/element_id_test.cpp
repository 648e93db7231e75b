/*
 * Exercises the registry from three sides: the shared instance seen from two threads, the folding
 * of hand-written records through `build_registry`, and the splitting of identifiers into name and
 * key. The folding tests pass their own records, so they do not depend on what is linked into the
 * test program.
 */
#include <kuv/element-ids/element_id.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace kuv {
namespace {

using element_id::build_registry;

// Equal data pointers show that both threads got the same vector, not two equal ones. Using `->`
// requires a registry that holds entries, so the linked declarations must be free of conflicts.
TEST(ElementIds, EveryThreadSeesTheSameRegistry) {
    const ElementEntry* first = nullptr;
    const ElementEntry* second = nullptr;
    std::thread a([&] { first = element_id::registry()->data(); });
    std::thread b([&] { second = element_id::registry()->data(); });
    // Joining both threads makes their writes to `first` and `second` visible before the
    // comparison.
    a.join();
    b.join();
    EXPECT_EQ(first, second);
}

TEST(ElementIds, RepeatedDeclarationsMergeTheirSites) {
    // The four "row" records leave two sites: the third has no file and adds none, and the fourth
    // repeats "b.cpp:4". "alpha" is declared last yet must come out first.
    const std::vector<ElementDeclaration> declarations{
        {"row", "app", "1.0", "b.cpp", 4, ElementKind::Keyed},
        {"row", "app", "1.0", "a.cpp", 9, ElementKind::Keyed},
        {"row", "app", "1.0", "", 0, ElementKind::Keyed},
        {"row", "app", "1.0", "b.cpp", 4, ElementKind::Keyed},
        {"alpha", "app", "1.0", "", 0, ElementKind::Static},
    };
    const auto registry = build_registry(declarations);
    ASSERT_TRUE(registry.has_value());
    ASSERT_EQ(registry->size(), 2u);
    EXPECT_EQ((*registry)[0].name, "alpha");
    EXPECT_EQ((*registry)[1].sites, (std::vector<std::string>{"a.cpp:9", "b.cpp:4"}));
}

TEST(ElementIds, ConflictsNameBothDeclarations) {
    struct Case {
        ElementDeclaration first;
        ElementDeclaration second;
        std::string message;
    };
    // Each case differs in exactly one of kind, component and version, and a site appears only on
    // the side that has one.
    const std::vector<Case> cases{
        {{"row", "app", "1.0", "", 0, ElementKind::Static},
         {"row", "app", "1.0", "", 0, ElementKind::Keyed},
         "conflicting element ID declaration: row (static in app 1.0; keyed in app 1.0)"},
        {{"row", "app", "1.0", "a.cpp", 3, ElementKind::Static},
         {"row", "lib", "1.0", "", 0, ElementKind::Static},
         "conflicting element ID declaration: row (static in app 1.0 at a.cpp:3; static in lib 1.0)"},
        {{"row", "app", "1.0", "", 0, ElementKind::Keyed},
         {"row", "app", "1.1", "b.cpp", 7, ElementKind::Keyed},
         "conflicting element ID declaration: row (keyed in app 1.0; keyed in app 1.1 at b.cpp:7)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // The third record conflicts as well, but must not show up in the message, because the
        // build stops at the second.
        const std::vector<ElementDeclaration> declarations{c.first, c.second,
                                                           {"row", "other", "9", "", 0, ElementKind::Static}};
        const auto registry = build_registry(declarations);
        ASSERT_FALSE(registry.has_value());
        EXPECT_EQ(registry.error(), c.message);
    }
}

// A colon at position 0 gives an empty name, and a colon that ends the text counts as single.
TEST(ElementIds, BaseNamesOfIdentifiersAtTheEdges) {
    EXPECT_EQ(element_id_base_name("row_done:4"), "row_done");
    EXPECT_EQ(element_id_base_name(":key"), "");
    EXPECT_EQ(element_id_base_name("name:"), "name");
}

// An escaped "%3A" holds no colon. In "kuv::search:key" the pair at 3 is skipped and the cut falls
// at 11.
TEST(ElementIds, BaseNamesStopAtTheFirstSingleColon) {
    EXPECT_EQ(element_id_base_name("row:a%3Ab"), "row");
    EXPECT_EQ(element_id_base_name("kuv::search"), "kuv::search");
    EXPECT_EQ(element_id_base_name("kuv::search:key"), "kuv::search");
    EXPECT_EQ(element_id_base_name("plain"), "plain");
}

// Colons after the first single one belong to the key.
TEST(ElementIds, BaseNamesOfScriptedIdentifiers) {
    EXPECT_EQ(element_id_base_name("row_done:a:b"), "row_done");
    EXPECT_EQ(element_id_base_name("kuv::search"), "kuv::search");
    EXPECT_EQ(element_id_base_name("a::b:c"), "a::b");
}

} // namespace
} // namespace kuv
