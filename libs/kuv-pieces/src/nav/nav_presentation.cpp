/*
 * Decides how a navigation is laid out (split, stack or switching) from the toolkit's
 * capabilities, an optional explicit style, the layout and the window's size class. base_mode is
 * the central rule, and choose_presentation adds the separate native mode for toolkits with
 * partial `represent` support. Later changes arrive in one of two ways: create_layout_effect
 * recomputes the mode when the size class changes, or attach_presentation_handler takes over a
 * mode the toolkit reports. follows_size_class and follows_toolkit ask for different `represent`
 * levels, so they are never both true.
 */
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

// Partial support counts here, whereas level_native accepts full support only.
constexpr bool level_supported(SupportLevel level) { return level != SupportLevel::Unsupported; }
constexpr bool level_native(SupportLevel level) { return level == SupportLevel::Native; }

// A layout of side-by-side columns falls back to the default layout where
// tabs cannot stand in for it.
NavLayout effective_layout(const NavCapabilities& levels, NavLayout layout) {
    return layout == NavLayout::Columns && !level_supported(levels.tabs) ? NavLayout::Sidebar : layout;
}

// Without `represent` support the size class is ignored. With it, and with native split and
// `adaptive` supported, a compact width gives Switching, a medium one SwitchingMedium, and a wider
// or unknown one Split.
NavMode columns_mode(const NavCapabilities& levels, std::optional<SizeClass> size_class) {
    const NavMode narrow = level_supported(levels.adaptive) ? NavMode::Switching : NavMode::Stack;
    if (!level_supported(levels.represent)) return level_native(levels.split) ? NavMode::Split : narrow;
    if (!level_native(levels.split)) return narrow;
    if (!size_class) return NavMode::Split;
    switch (size_class->width) {
    case WidthClass::Compact: return narrow;
    case WidthClass::Medium: return NavMode::SwitchingMedium;
    default: return NavMode::Split;
    }
}

NavMode automatic_mode(const NavCapabilities& levels, NavLayout layout, std::optional<SizeClass> size_class) {
    switch (layout) {
    case NavLayout::Tabs: return NavMode::Switching;
    case NavLayout::Columns: return columns_mode(levels, size_class);
    case NavLayout::Sidebar: break;
    }
    if (!level_native(levels.split)) return NavMode::Stack;
    // An unknown size class counts as not compact, and a compact one leads to Stack only if
    // `represent` is supported.
    const bool compact = size_class && size_class->width == WidthClass::Compact;
    return compact && level_supported(levels.represent) ? NavMode::Stack : NavMode::Split;
}

// The range check has to come before the cast, and it relies on SwitchingMedium being the mode
// with the highest byte.
std::optional<NavMode> mode_of_byte(std::uint8_t byte) {
    if (byte > nav_mode_byte(NavMode::SwitchingMedium)) return std::nullopt;
    return static_cast<NavMode>(byte);
}

} // namespace

NavCapabilities NavCapabilities::read() {
    return {tree::capability(Cap::NavSplit), tree::capability(Cap::NavTabs), tree::capability(Cap::NavTabsAdaptive),
            tree::capability(Cap::NavRepresent), tree::capability(Cap::NavContentList)};
}

namespace nav_sidebar {

NavMode base_mode(const NavCapabilities& levels, std::optional<NavMode> style, NavLayout layout,
                  std::optional<SizeClass> size_class) {
    // Only the automatic choice looks at the layout and the size class. An explicit style depends
    // on the capabilities alone: Switching without tabs becomes Split where split is native, and
    // Stack otherwise.
    if (!style) return automatic_mode(levels, effective_layout(levels, layout), size_class);
    const NavMode split_or_stack = level_native(levels.split) ? NavMode::Split : NavMode::Stack;
    switch (*style) {
    case NavMode::Split: return split_or_stack;
    case NavMode::Stack: return NavMode::Stack;
    case NavMode::Switching: return level_supported(levels.tabs) ? NavMode::Switching : split_or_stack;
    case NavMode::SwitchingMedium: return level_supported(levels.tabs) ? NavMode::SwitchingMedium : split_or_stack;
    }
    // Reached only by a value that none of the cases names.
    return split_or_stack;
}

// `mode` and `native` can differ only for an automatic style with partial `represent` support. For
// a compact sidebar layout with native split, base_mode gives Stack, while `native` becomes the
// byte of Split.
NavPresentation choose_presentation(const NavCapabilities& levels, std::optional<NavMode> style, NavLayout layout,
                                    std::optional<SizeClass> size_class) {
    const bool automatic = !style;
    const NavMode mode = base_mode(levels, style, layout, size_class);
    NavPresentation chosen{mode, nav_mode_byte(mode), automatic};
    if (levels.represent != SupportLevel::Partial || !automatic) return chosen;
    const NavLayout effective = effective_layout(levels, layout);
    if (level_supported(levels.adaptive) && level_supported(levels.tabs) && effective != NavLayout::Sidebar) {
        chosen.mode = NavMode::Switching;
        chosen.native = nav_mode_byte(NavMode::Switching);
    } else if (level_native(levels.split)) {
        chosen.native = effective == NavLayout::Tabs ? nav_mode_byte(mode) : nav_mode_byte(NavMode::Split);
    }
    return chosen;
}

// In the remaining cases the size class cannot change the result of base_mode: an explicit style
// ignores it, and without native split each layout has one fixed mode.
bool follows_size_class(const NavCapabilities& levels, std::optional<NavMode> style) {
    return level_native(levels.represent) && !style && level_native(levels.split);
}

void create_layout_effect(NodeId nav_node, NodeId window, NavCapabilities levels, std::optional<NavMode> style,
                          NavLayout layout, NavMode mounted_mode, std::function<void(NavMode)> apply_mode) {
    // Starts from the mode already mounted, so the first run sends nothing unless the size class
    // has led to another mode. It is behind a shared pointer because the effect's closure captures
    // by copy.
    auto last_applied = std::make_shared<NavMode>(mounted_mode);
    create_effect([=] {
        const NavMode mode = base_mode(levels, style, layout, ambient::size_class(window));
        if (mode == *last_applied) return;
        // Keeps signals read by `apply_mode` from becoming dependencies of this effect.
        untracked([&] {
            tree::send_and_relayout(nav_node, nav_command::SetPresentation{nav_mode_byte(mode)});
            apply_mode(mode);
        });
        *last_applied = mode;
    });
}

bool follows_toolkit(const NavCapabilities& levels) { return levels.represent == SupportLevel::Partial; }

// Other events and unknown mode bytes are ignored. No SetPresentation goes back, since the toolkit
// reports a change it has already made; only the pieces are adapted and laid out again.
void attach_presentation_handler(NodeId nav_node, std::function<void(NavMode)> apply_mode) {
    attach_node_handler(nav_node, [apply_mode = std::move(apply_mode)](const Value& value) {
        const auto* changed = value.get<ev::PresentationChanged>();
        if (!changed) return;
        const auto mode = mode_of_byte(changed->mode);
        if (!mode) return;
        apply_mode(*mode);
        tree::relayout();
    });
}

} // namespace nav_sidebar

} // namespace kuv
