/*
 * Checks that lists of modifier names give the expected flag bits, once for pointer input and once
 * for keys.
 */
#include <kuv/script-protocol/modifiers.hpp>

#include <gtest/gtest.h>

#include <vector>

namespace {

using kuv::script::ModifierFlags;

TEST(ModifierFlags, NamesMapToFlags) {
    struct Case { std::vector<std::string> names; std::uint8_t pointer; std::uint8_t key; };
    // Letter case does not matter, the unknown "hyper" is skipped and a repeated name changes
    // nothing. "ctrl" means primary for both, but "Control" sets a flag for keys alone.
    const Case cases[] = {
        {{}, 0, 0},
        {{"Shift", "CMD", "hyper"}, ModifierFlags::shift | ModifierFlags::primary, ModifierFlags::shift | ModifierFlags::primary},
        {{"ctrl", "meta", "Primary"}, ModifierFlags::primary, ModifierFlags::primary},
        {{"alt", "OPTION", "alt"}, ModifierFlags::alt, ModifierFlags::alt},
        {{"Control"}, 0, ModifierFlags::control},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.names));
        EXPECT_EQ(kuv::script::modifier_flags(c.names).bits, c.pointer);
        EXPECT_EQ(kuv::script::key_modifier_flags(c.names).bits, c.key);
    }
}

} // namespace
