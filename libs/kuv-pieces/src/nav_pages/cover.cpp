#include <kuv/pieces/cover.hpp>

#include <kuv/ambient/ambient.hpp>
#include <kuv/base/cleanup.hpp>
#include <kuv/core/core_state.hpp>
#include <kuv/core/layout_delegate.hpp>
#include <kuv/core/node_creation.hpp>
#include <kuv/core/node_handler.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/layout/card_container.hpp>
#include <kuv/layout/wrapper_layouts.hpp>
#include <kuv/menu/toolbar.hpp>
#include <kuv/nav/nav.hpp>
#include <kuv/nav/nav_piece_state.hpp>
#include <kuv/pieces/property_effect.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/reactive/tracking.hpp>

#include <algorithm>
#include <utility>

namespace kuv {

namespace {

using ReportedSize = std::shared_ptr<std::optional<Size>>;

std::optional<CoverSize> cover_size(const std::optional<Size>& size) {
    if (!size) return std::nullopt;
    return CoverSize{size->width, size->height};
}

struct Shown {
    std::string key;
    Owner owner;
};

struct CoverState {
    CoverState(CoverSettings cover, NodeId cover_node, NodeId window_root, std::uint64_t nesting, bool fallback,
               ReportedSize reported)
        : settings(std::move(cover)), node(cover_node), window(window_root), owner(current_owner()), depth(nesting),
          sheet_fallback(fallback), size(std::move(reported)) {}

    CoverSettings settings;
    NodeId node;
    NodeId window;
    Owner owner;
    std::uint64_t depth = 0;
    bool sheet_fallback = false;
    ReportedSize size;
    std::optional<Shown> shown;
    bool dismissing = false;
    std::shared_ptr<std::uint64_t> presentation = std::make_shared<std::uint64_t>(0);

    void clear_content() {
        const auto previous = std::exchange(shown, std::nullopt);
        while (tree::child_count(node) > 0) {
            const auto child = tree::first_child(node);
            if (!child) break;
            tree::detach(*child);
        }
        if (previous) dispose_owner(previous->owner);
    }

    // A short window keeps the full-window cover even without sheets.
    bool wraps_content() const {
        if (!sheet_fallback) return false;
        const auto size_class = ambient::size_class_untracked(window);
        return !size_class || size_class->height != HeightClass::Compact;
    }

    void present(const std::string& key) {
        if (!dismissing && shown && shown->key == key) return;
        clear_content();
        dismissing = false;
        *presentation = next_nav_serial();
        const Owner content_owner = create_child_owner(owner);
        provide_context(content_owner, std::make_shared<CoverContext>(CoverContext{presentation, depth + 1}));
        const bool wrapped = wraps_content();
        with_owner(content_owner, [&] {
            toolbar::push_scope(node, scope::current_flags(), window, scope::current_toolbar_scope());
            Cleanup pop = [] { toolbar::pop_scope(); };
            AnyPieceBox content = (*settings.content)(key);
            if (wrapped) mount_container(std::move(content), settings.presentation[2] != 0, node);
            else std::move(*content).mount(node);
        });
        shown = Shown{key, content_owner};
        cover_update::Show show{shield::is_active(), std::nullopt, std::nullopt};
        if (wrapped) {
            show.backdrop = Color::literal(Rgba{0, 0, 0, 0});
            show.preferred_size = CoverSize{0, 0};
        } else {
            if (settings.backdrop) show.backdrop = (*settings.backdrop)(key);
            if (settings.preferred_size) show.preferred_size = cover_size((*settings.preferred_size)(key));
        }
        tree::send_and_relayout_subtree(node, show);
    }

    // The content stays until the renderer reports the cover hidden.
    void dismiss() {
        *presentation = 0;
        if (!shown || dismissing) return;
        dismissing = true;
        tree::send(node, cover_update::Hide{});
    }

    void handle(const Event& event) {
        if (event.get<ev::CoverDismissed>()) {
            if (!dismissing) return;
            dismissing = false;
            clear_content();
        } else if (event.get<ev::DismissRequested>()) {
            if (untracked([] { return shield::is_active(); })) return;
            if (settings.presented.get_untracked()) settings.presented.set(std::nullopt);
        } else if (const auto* resized = event.get<ev::Resized>()) {
            const Size reported{resized->width, resized->height};
            if (*size == reported) return;
            *size = reported;
            tree::invalidate_layout(node);
            tree::layout_if_needed();
        }
    }
};

bool asks_for_sheet(const std::array<std::uint8_t, 3>& presentation) {
    return presentation[0] == 1 && presentation[1] == 0;
}

// Where the toolkit has no sheets the content is wrapped and the cover
// covers the whole window; otherwise the toolkit shows the sheet.
CoverProps node_props(bool sheet_asked, bool sheet_fallback) {
    return CoverProps{.sheet_requested = sheet_asked && !sheet_fallback, .dismissable = true};
}

void follow_presented_key(const std::shared_ptr<CoverState>& state) {
    create_effect(
        [state, last = std::optional<std::optional<std::string>>()]() mutable {
            auto key = state->settings.presented.get();
            if (last && *last == key) return;
            untracked([&] {
                if (key) state->present(*key);
                else state->dismiss();
            });
            last = std::move(key);
        },
        0);
}

void follow_shield(const std::shared_ptr<CoverState>& state) {
    property_effect<bool>([] { return shield::is_active(); }, std::nullopt, [state](const bool& on) {
        if (state->shown) tree::send(state->node, cover_update::Shield{on});
    });
}

// Routes present the cover with a path; back dismisses it. Gates of the
// enclosing navigation pieces decide whether it takes part.
void register_navigation_host(const std::shared_ptr<CoverState>& state) {
    const PresentedSignal presented = state->settings.presented;
    const auto path = [presented] { return presented.get_untracked().value_or(std::string()); };
    const auto show = [presented](const std::string& segment) {
        presented.set(segment);
        return true;
    };
    NavHost host;
    host.navigate = show;
    host.push = show;
    host.back = [presented] {
        if (!presented.get_untracked()) return false;
        presented.set(std::nullopt);
        return true;
    };
    host.current_segment = path;
    host.path = [path] {
        std::string shown = path();
        return shown.empty() ? std::vector<std::string>() : std::vector{std::move(shown)};
    };
    host.priority = [presentation = state->presentation] { return *presentation; };
    host.is_enabled = [gates = nav_watchers::snapshot()] {
        return std::ranges::all_of(gates, [](const NavGate& gate) { return (*gate)(); });
    };
    host.depth = state->depth + nav_scopes::depth();
    const std::uint64_t id = nav::register_host(std::move(host));
    on_cleanup(current_owner(), [id] { nav::release_host(id); });
}

} // namespace

NodeId CoverSettings::mount(NodeId parent) && {
    const bool sheet_asked = asks_for_sheet(presentation);
    const bool sheet_fallback = sheet_asked && tree::capability(Cap::CoverSheet) == SupportLevel::Unsupported;
    const NodeId window = scope::current_node();
    auto size = std::make_shared<std::optional<Size>>();
    const NodeId node = create_child_with_state(parent, "kuv.cover", AnyValue::make<CoverProps>(node_props(sheet_asked, sheet_fallback)),
                                                std::make_shared<StoredSizeLayout>(size), LayoutTraits{}, kuv::MeasureBoundary::Stops);
    const auto context = use_context<CoverContext>(current_owner());
    const bool host = navigation_host;
    auto state = std::make_shared<CoverState>(std::move(*this), node, window, context ? context->depth : 0,
                                              sheet_fallback, std::move(size));
    // The handler comes first: a key set at mount is shown at once, and the
    // renderer's size report for it must find the cover listening.
    attach_node_handler(node, [state](const Event& event) { state->handle(event); });
    follow_presented_key(state);
    follow_shield(state);
    if (host) register_navigation_host(state);
    return node;
}

} // namespace kuv
