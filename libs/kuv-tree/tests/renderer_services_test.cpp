/*
 * Checks which control kinds get a change value for being enabled or disabled, and that the
 * direction can be read back from it.
 */
#include <kuv/tree/renderer_services.hpp>

#include <gtest/gtest.h>

namespace kuv {
namespace {

TEST(RendererServices, EnabledChangesExistForTheFiveControlsByWholeKind) {
    // The near misses kuv.buttons and kuv.butto rule out matching by prefix in either direction.
    const struct {
        const char* kind;
        bool has_change;
    } cases[] = {{"kuv.text_field", true}, {"kuv.button", true},       {"kuv.toggle", true},
                 {"kuv.slider", true},     {"kuv.picker", true},       {"kuv.label", false},
                 {"kuv.buttons", false},   {"kuv.butto", false},       {"", false}};
    for (const auto& [kind, has_change] : cases) {
        SCOPED_TRACE(kind);
        const auto enabling = control_enabled_change(kind, true);
        ASSERT_EQ(enabling.has_value(), has_change);
        if (!has_change) continue;
        EXPECT_TRUE(is_enabling_change(*enabling));
        EXPECT_FALSE(is_enabling_change(*control_enabled_change(kind, false)));
    }
    EXPECT_TRUE(control_enabled_change("kuv.button", true)->is<EnabledChange<ControlKind::Button>>());
    // A plain bool has another type, so even true does not count as enabling.
    EXPECT_FALSE(is_enabling_change(AnyValue::make<bool>(true)));
}

} // namespace
} // namespace kuv
