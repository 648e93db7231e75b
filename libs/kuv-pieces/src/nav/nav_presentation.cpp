#include <kuv/pieces/nav_presentation.hpp>

#include <kuv/base/any_value.hpp>
#include <kuv/core/node_handler.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/spec/navigation_props.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/tracking.hpp>

#include <memory>

namespace kuv {

namespace {

constexpr bool level_supported(SupportLevel level) { return level != SupportLevel::Unsupported; }
constexpr bool level_native(SupportLevel level) { return level == SupportLevel::Native; }

// A layout of side-by-side columns falls back to the default layout where
// tabs cannot stand in for it.
std::uint8_t effective_layout(const NavCapabilities& levels, std::uint8_t layout) {
    return layout == 0 && !level_supported(levels.tabs) ? 2 : layout;
}

std::uint8_t automatic_mode(const NavCapabilities& levels, std::uint8_t layout, std::optional<SizeClass> size_class) {
    if (layout == 1) return nav_mode::switching;
    if (layout == 0) {
        const std::uint8_t narrow = level_supported(levels.adaptive) ? nav_mode::switching : nav_mode::stack;
        if (!level_supported(levels.represent)) return level_native(levels.split) ? nav_mode::split : narrow;
        if (!level_native(levels.split)) return narrow;
        if (!size_class) return nav_mode::split;
        switch (size_class->width) {
        case WidthClass::Compact: return narrow;
        case WidthClass::Medium: return nav_mode::switching_medium;
        default: return nav_mode::split;
        }
    }
    if (!level_native(levels.split)) return nav_mode::stack;
    const bool compact = size_class && size_class->width == WidthClass::Compact;
    return compact && level_supported(levels.represent) ? nav_mode::stack : nav_mode::split;
}

} // namespace

NavCapabilities NavCapabilities::read() {
    return {tree::capability(Cap::NavSplit), tree::capability(Cap::NavTabs), tree::capability(Cap::NavTabsAdaptive),
            tree::capability(Cap::NavRepresent), tree::capability(Cap::NavContentList)};
}

namespace nav_sidebar {

std::uint8_t base_mode(const NavCapabilities& levels, std::uint8_t style, std::uint8_t layout,
                       std::optional<SizeClass> size_class) {
    const std::uint8_t split_or_stack = level_native(levels.split) ? nav_mode::split : nav_mode::stack;
    switch (style) {
    case 0: return split_or_stack;
    case 1: return nav_mode::stack;
    case 2: return level_supported(levels.tabs) ? nav_mode::switching : split_or_stack;
    case 3: return level_supported(levels.tabs) ? nav_mode::switching_medium : split_or_stack;
    default: return automatic_mode(levels, effective_layout(levels, layout), size_class);
    }
}

NavPresentation choose_presentation(const NavCapabilities& levels, std::uint8_t style, std::uint8_t layout,
                                    std::optional<SizeClass> size_class) {
    const bool automatic = style == nav_style_automatic;
    const std::uint8_t mode = base_mode(levels, style, layout, size_class);
    NavPresentation chosen{mode, mode, automatic};
    if (levels.represent != SupportLevel::Partial || !automatic) return chosen;
    const std::uint8_t effective = effective_layout(levels, layout);
    if (level_supported(levels.adaptive) && level_supported(levels.tabs) && effective != 2) {
        chosen.mode = nav_mode::switching;
        chosen.native = 2;
    } else if (level_native(levels.split)) {
        chosen.native = effective == 1 ? mode : 0;
    }
    return chosen;
}

bool follows_size_class(const NavCapabilities& levels, std::uint8_t style) {
    return level_native(levels.represent) && style == nav_style_automatic && level_native(levels.split);
}

void create_layout_effect(NodeId nav_node, NodeId window, NavCapabilities levels, std::uint8_t style,
                          std::uint8_t layout, std::uint8_t mounted_mode, std::function<void(std::uint8_t)> apply_mode) {
    auto last_applied = std::make_shared<std::uint8_t>(mounted_mode);
    create_effect([=] {
        const std::uint8_t mode = base_mode(levels, style, layout, ambient::size_class(window));
        if (mode == *last_applied) return;
        untracked([&] {
            tree::apply_modifier_and_relayout(nav_node,
                                              AnyValue::make<NavCommand>(nav_command::SetPresentation{mode}));
            apply_mode(mode);
        });
        *last_applied = mode;
    });
}

bool follows_toolkit(const NavCapabilities& levels) { return levels.represent == SupportLevel::Partial; }

void attach_presentation_handler(NodeId nav_node, std::function<void(std::uint8_t)> apply_mode) {
    attach_node_handler(nav_node, [apply_mode = std::move(apply_mode)](const Value& value) {
        const auto* changed = value.get<ev::PresentationChanged>();
        if (!changed) return;
        apply_mode(changed->mode);
        tree::relayout();
    });
}

} // namespace nav_sidebar

} // namespace kuv
