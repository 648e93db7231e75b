/*
 * Checks element ID validation and the catalog of declared IDs against one constant table with two
 * static families and one keyed family. The validation test passes IDs to validate_element_id and
 * compares the family name or the error text. The catalog tests compare the JSON built from the
 * table and check that get asks its registry once in a process.
 */
#include <kuv/script-protocol/catalog.hpp>
#include <kuv/script-protocol/ids.hpp>
#include <kuv/script-protocol/json_text.hpp>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using kuv::ElementEntry;
using kuv::ElementKind;

// One name contains a double colon, so validation must not take every colon for the start of a
// key.
const std::vector<ElementEntry> families{
    {"kuv::search", "kuv", "0.1", {}, ElementKind::Static},
    {"quick_capture", "ostrel", "1.0.2", {"views.cpp:12"}, ElementKind::Static},
    {"row_done", "ostrel", "1.0.2", {}, ElementKind::Keyed},
};

TEST(ElementIdValidation, AnswersFamilyOrMessage) {
    struct Case { std::string id; std::string answer; };
    const std::string noncanonical = "noncanonical element key; use percent-encoded UTF-8";
    const std::string hex = "element key escapes require uppercase hexadecimal";
    const std::string unnecessary = "unnecessary element key escape";
    const std::string not_utf8 = "element key is not UTF-8";
    // A keyed family needs a colon, but the key behind it may be empty. In row_done::x the double
    // colon counts as part of the name, so the whole ID is undeclared, while a second single colon
    // is a key character that needs its escape %3A. %41 stands for the letter A, which needs no
    // escape and is refused as unnecessary. %C3%A9 is the two-byte UTF-8 form of é; %C3 alone is
    // cut short.
    const Case cases[] = {
        {"quick_capture", "quick_capture"},
        {"kuv::search", "kuv::search"},
        {"row_done:Buy%20milk", "row_done"},
        {"row_done:", "row_done"},
        {"row_done", "element ID row_done has wrong static/keyed shape"},
        {"quick_capture:x", "element ID quick_capture:x has wrong static/keyed shape"},
        {"nope:x", "undeclared element ID nope"},
        {"row_done::x", "undeclared element ID row_done::x"},
        {"row_done:a:b", noncanonical},
        {"row_done:a%3Ab", "row_done"},
        {"row_done:a%2fb", hex},
        {"row_done:a%2Fb", "row_done"},
        {"row_done:%41", unnecessary}, {"row_done:%2D", unnecessary}, {"row_done:%2E", unnecessary},
        {"row_done:%5F", unnecessary}, {"row_done:%7E", unnecessary},
        {"row_done:%4", noncanonical}, {"row_done:%", noncanonical},
        {"row_done:%G1", hex},
        {"row_done:%C3%A9", "row_done"},
        {"row_done:%C3", not_utf8}, {"row_done:%FF", not_utf8},
        {"row_done:\u00e9", noncanonical},
        {"row_done:a b", noncanonical},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        auto answer = kuv::script::ids::validate_element_id(families, c.id);
        // Folds both outcomes into one text, so a case needs no separate field to say whether it
        // should pass.
        EXPECT_EQ(answer ? (*answer)->name : answer.error(), c.answer);
    }
}

TEST(ElementIdCatalog, JsonForm) {
    auto catalog = kuv::script::ElementIdCatalog::build(families);
    ASSERT_TRUE(catalog);
    EXPECT_EQ(kuv::script::to_json_text(catalog->to_value()),
              R"({"declarations":[{"family":"kuv::search","keyed":false,"locations":[],"package":"kuv","version":"0.1"},)"
              R"({"family":"quick_capture","keyed":false,"locations":["views.cpp:12"],"package":"ostrel","version":"1.0.2"},)"
              R"({"family":"row_done","keyed":true,"locations":[],"package":"ostrel","version":"1.0.2"}],"schema_version":1})");
    // Without declarations both members are still written, the list being empty.
    auto empty = kuv::script::ElementIdCatalog::build(std::vector<ElementEntry>{});
    EXPECT_EQ(kuv::script::to_json_text(empty->to_value()), R"({"declarations":[],"schema_version":1})");
}

// Run in a process of its own, started afresh, so that this test makes the
// process's first call whatever other tests of the binary did before.
TEST(ElementIdCatalog, BuiltOncePerProcess) {
    // The threadsafe style runs the test binary again for the child, whereas the fast style would
    // fork this process along with any catalog already built in it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The first answer is an error and it is kept: the second get has a registry that would
    // succeed, yet must return the same conflict. The exit code carries the result to the parent
    // process, 0 meaning that all conditions held.
    EXPECT_EXIT(
        {
            const std::string conflict = "conflicting element ID declaration: a (static in p 1; keyed in q 2)";
            int calls = 0;
            auto registry = [&]() -> kuv::script::RegistryAnswer {
                ++calls;
                return std::unexpected(conflict);
            };
            auto first = kuv::script::ElementIdCatalog::get(registry);
            auto second = kuv::script::ElementIdCatalog::get([] { return kuv::script::RegistryAnswer(families); });
            const bool once = calls == 1 && !first && first.error() == conflict && !second && second.error() == conflict;
            std::exit(once ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
