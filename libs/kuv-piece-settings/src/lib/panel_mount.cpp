// The panel's mount: the visible groups become the panel node's records,
// the pieces it cannot draw itself are mounted in slots under it, and
// effects keep it in step: titles, enabled rows, the chosen page and the
// groups' dynamic sections are sent as changes in place, never as a rebuild.
#include "panel_build.hpp"

#include <kuv/piece-settings/native_rows.hpp>

#include <kuv/base/thread_slot.hpp>
#include <kuv/core/layout_delegate.hpp>
#include <kuv/core/node_creation.hpp>
#include <kuv/core/node_handler.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/tracking.hpp>

#include <algorithm>
#include <charconv>
#include <utility>

namespace kuv::settings {

namespace {

using detail::Activation;
using detail::PanelBuild;

// Shared by the panel's event handler, its effects and its sub-pages.
struct MountedPanel {
    NodeId node;
    Owner owner;
    std::map<std::uint64_t, Activation> activation;
    std::vector<std::shared_ptr<SlotRecord>> slots;
};

// The panel that sub-pages are pushed over: the one mounted last.
struct ActivePanel {
    std::weak_ptr<MountedPanel> panel;
};

constinit thread_local ThreadSlot<ActivePanel> t_active_panel{"kuv-piece-settings: panels used during thread teardown"};

// Leaving a sub-page for good ends its content.
void close_subpage(const std::weak_ptr<MountedPanel>& mounted, const std::shared_ptr<SlotRecord>& record,
                   Owner content_owner) {
    dispose_owner(content_owner);
    forget_slot_width(record->slot_id);
    if (const auto panel = mounted.lock()) std::erase(panel->slots, record);
    if (record->content_node && tree::contains(*record->content_node)) tree::remove(*record->content_node);
}

// The panel's size is the native panel's own; its slots wait at their own
// size until the renderer moves their widgets into place.
class PanelLayout final : public LayoutDelegate {
public:
    Size measure(Subview& subviews, Children children, Proposal proposal) const override {
        for (NodeId child : children) (void)subviews.measure(child, {});
        return subviews.intrinsic_size(proposal);
    }
    void place(Subview& subviews, Children children, Rect) const override {
        for (NodeId child : children) {
            const Size size = subviews.measure(child, {});
            subviews.place(child, {0, 0, size.width, size.height});
        }
    }
};

void send(NodeId node, ShellUpdate update) {
    untracked([&] { tree::send_registered(node, std::move(update)); });
}

// Sends each later value that `read` gives, never the first.
template <class T>
void send_changes(NodeId node, std::function<T()> read, std::function<ShellUpdate(const T&)> update) {
    detail::on_later_reads<T>(std::move(read), [node, update = std::move(update)](const T& value) { send(node, update(value)); });
}

void follow_build(NodeId node, const PanelBuild& build) {
    for (const detail::FollowedText& followed : build.texts) {
        send_changes<std::string>(node, [text = followed.text] { return text.get(); },
                                  [update = followed.update](const std::string& text) {
                                      ShellUpdate changed = update;
                                      changed.text = text;
                                      return changed;
                                  });
    }
    for (const auto& [row_id, enabled] : build.enabled) {
        send_changes<bool>(node, [enabled = enabled] { return enabled.get(); }, [row_id = row_id](const bool& on) {
            ShellUpdate update = ShellUpdate::for_id(ShellUpdateKind::RowSensitive, row_id);
            update.sensitive = on;
            return update;
        });
    }
}

// Mounts the build's slots under the panel and hands its rows' activations
// and slot records to the mounted panel.
void adopt_build(MountedPanel& panel, PanelBuild& build) {
    for (SettingsSlot& slot : build.slots) {
        panel.slots.push_back(slot.record);
        std::move(slot).mount(panel.node);
    }
    for (auto& [row_id, act] : build.activation) panel.activation.insert_or_assign(row_id, std::move(act));
    follow_build(panel.node, build);
}

void refresh_slot(SlotRecord& record) {
    record.fill_width = slot_width(record.slot_id);
    if (record.content_node) tree::invalidate_layout(*record.content_node);
}

void handle_event(const std::shared_ptr<SettingsRegistry>& registry, MountedPanel& panel, const Event& event) {
    const auto* custom = event.get<ev::Custom>();
    if (!custom) return;
    if (custom->name == panel_row_event) {
        const auto row_id = parse_native_id(custom->text);
        if (!row_id) return;
        const auto found = panel.activation.find(*row_id);
        if (found == panel.activation.end()) return;
        // A copy: the activation may rebuild the page and change the map.
        const Activation act = found->second;
        (*act)();
    } else if (custom->name == panel_fill_event) {
        const auto slot_id = parse_native_id(custom->text);
        const std::vector<std::shared_ptr<SlotRecord>> slots = panel.slots;
        for (const auto& record : slots) {
            if (!slot_id || record->slot_id == *slot_id) refresh_slot(*record);
        }
    } else if (custom->name == panel_select_event) {
        // The page shown already: what follows the group need not run again.
        registry->selected_group.set_if_changed(custom->text);
    }
}

// What one rebuild of a group's dynamic sections added, taken away again
// at the next one.
struct DynamicBuild {
    std::optional<Owner> owner;
    std::vector<std::uint64_t> row_ids;
    std::vector<std::shared_ptr<SlotRecord>> slots;
};

void drop_build(MountedPanel& panel, DynamicBuild& previous) {
    if (previous.owner) dispose_owner(*previous.owner);
    for (std::uint64_t row_id : previous.row_ids) panel.activation.erase(row_id);
    for (const auto& record : previous.slots) {
        std::erase(panel.slots, record);
        forget_slot_width(record->slot_id);
        if (record->content_node && tree::contains(*record->content_node)) tree::detach(*record->content_node);
    }
    previous = {};
}

// Rebuilt whenever what the sections read changes, from the first time the
// group is shown on (a group never shown never builds them).
void follow_dynamic_sections(const std::shared_ptr<SettingsRegistry>& registry,
                             const std::shared_ptr<MountedPanel>& panel, const SettingsGroup& group) {
    // A gate of its own, so that later page switches do not rebuild the sections.
    const Signal<bool> shown = create_signal(current_owner(), false);
    create_effect([registry, shown, id = group.id] {
        if (registry->selected_group.get() == id) shown.set_if_changed(true);
    });
    create_effect([registry, panel, shown, id = group.id, sections_now = group.dynamic_sections,
                   previous = std::make_shared<DynamicBuild>()] {
        if (!shown.get()) return;
        std::vector<SettingsSection> sections = (*sections_now)();
        untracked([&] {
            const Owner owner = create_child_owner(panel->owner);
            PanelBuild build;
            std::vector<ShellSection> built =
                with_owner(owner, [&] { return detail::build_sections(registry, sections, build); });
            ShellUpdate update = ShellUpdate::for_page(ShellUpdateKind::PageSections, id);
            update.sections = std::move(built);
            send(panel->node, std::move(update));
            drop_build(*panel, *previous);
            previous->owner = owner;
            for (const auto& entry : build.activation) previous->row_ids.push_back(entry.first);
            for (const SettingsSlot& slot : build.slots) previous->slots.push_back(slot.record);
            with_owner(owner, [&] { adopt_build(*panel, build); });
        });
    });
}

std::optional<std::string> page_icon(const GroupIcon& icon) {
    if (const auto* name = std::get_if<std::string>(&icon)) return *name;
    const auto* symbol = std::get_if<Symbol>(&icon);
    if (const NativeParts* parts = native_parts(); symbol && parts) return parts->symbol_icon_name(*symbol);
    return std::nullopt;
}

ShellPage shell_page(const std::shared_ptr<SettingsRegistry>& registry, const SettingsGroup& group, PanelBuild& build) {
    ShellPage page;
    page.sections = detail::build_sections(registry, group.sections, build);
    if (group.content) page.slot = detail::reserve_slot(build, SlotMode::Fill, (*group.content)(), std::nullopt);
    page.icon = page_icon(group.icon);
    page.name = group.id;
    page.title = group.title.get_untracked();
    if (group.title.is_reactive())
        build.texts.push_back({group.title, ShellUpdate::for_page(ShellUpdateKind::PageTitle, group.id)});
    return page;
}

} // namespace

std::optional<std::uint64_t> parse_native_id(std::string_view payload) {
    if (payload.starts_with('+')) payload.remove_prefix(1);
    if (payload.empty()) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(payload.data(), payload.data() + payload.size(), value);
    if (error != std::errc() || end != payload.data() + payload.size()) return std::nullopt;
    return value;
}

NodeId SettingsPanel::mount(NodeId parent) && {
    PanelBuild build;
    ShellProps props;
    for (const SettingsGroup& group : registry->groups) {
        if (group.is_visible()) props.pages.push_back(shell_page(registry, group, build));
    }
    props.selected = registry->selected_group.get_untracked();
    props.window = parent.packed();
    LayoutTraits traits;
    traits.fill_width = true;
    traits.fill_height = true;
    auto panel = std::make_shared<MountedPanel>();
    panel->owner = current_owner();
    // The panel is a layout boundary: its size is the native panel's,
    // whatever its slots measure.
    panel->node = create_child_with_state(parent, panel_node_kind, AnyValue::make<ShellProps>(std::move(props)),
                                          std::make_shared<PanelLayout>(), traits, kuv::MeasureBoundary::Stops);
    adopt_build(*panel, build);
    t_active_panel.get().panel = panel;
    attach_node_handler(panel->node, [registry = registry, panel](const Event& event) {
        handle_event(registry, *panel, event);
    });
    send_changes<std::string>(panel->node, [registry = registry] { return registry->selected_group.get(); },
                              [](const std::string& name) {
                                  return ShellUpdate::for_page(ShellUpdateKind::SelectPage, name);
                              });
    for (const SettingsGroup& group : registry->groups) {
        if (group.dynamic_sections && group.is_visible()) follow_dynamic_sections(registry, panel, group);
    }
    return panel->node;
}

bool push_settings_subpage(const std::shared_ptr<SettingsRegistry>& registry, const std::string& title,
                           const PieceBuilder& content) {
    if (registry->in_app) return false;
    const NativeParts* parts = native_parts();
    const std::shared_ptr<MountedPanel> panel = t_active_panel.get().panel.lock();
    if (!parts || !parts->push_page || !panel || !tree::contains(panel->node)) return false;
    auto record = std::make_shared<SlotRecord>(SlotRecord{next_native_id(), std::nullopt, std::nullopt, SlotMode::Fill});
    const Owner content_owner = create_child_owner(panel->owner);
    const std::weak_ptr<MountedPanel> mounted = panel;
    if (!parts->push_page(panel->node.packed(), title, record->slot_id,
                          [mounted, record, content_owner] { close_subpage(mounted, record, content_owner); })) {
        dispose_owner(content_owner);
        return false;
    }
    panel->slots.push_back(record);
    with_owner(content_owner, [&] { SettingsSlot{std::nullopt, record, (*content)()}.mount(panel->node); });
    tree::relayout();
    return true;
}

AnyPieceBox panel_piece(std::shared_ptr<SettingsRegistry> registry) {
    return erase(Piece<SettingsPanel>(SettingsPanel{std::move(registry)}));
}

} // namespace kuv::settings
