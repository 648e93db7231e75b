/*
 * Mounts content into slot nodes whose frame a native host decides, and keeps the id counter and
 * the noted slot widths. SettingsSlot::mount gives the node a SlotLayout that shares the slot's
 * record, so a new mode or fill width counts from the next measure on. Ids and widths are kept per
 * thread: an id is unique only on the thread that took it.
 */
#include <kuv/piece-settings/panel.hpp>
#include <kuv/piece-settings/slots.hpp>

#include <kuv/base/thread_slot.hpp>
#include <kuv/core/layout_delegate.hpp>
#include <kuv/core/node_creation.hpp>
#include <kuv/core/pump.hpp>
#include <kuv/core/tree_ops.hpp>

#include <cmath>
#include <map>
#include <utility>

namespace kuv::settings {

namespace {

struct NativeIdState {
    std::uint64_t last_id = 0;
    std::map<std::uint64_t, double> slot_widths;
};

constinit thread_local ThreadSlot<NativeIdState> t_native_ids{
    "kuv-piece-settings: native ids used during thread teardown"};

// A slot lays its content out over its whole frame; a filling slot measures
// the content at the width its host reported.
class SlotLayout final : public LayoutDelegate {
public:
    explicit SlotLayout(std::shared_ptr<SlotRecord> record) : m_record(std::move(record)) {}

    Size measure(Subview& subviews, Children children, Proposal proposal) const override {
        if (children.empty()) return {1, 1};
        if (m_record->mode != SlotMode::Fill) return subviews.measure(children.front(), {});
        // The host's width wins over the proposal: with 320 reported and 400 proposed, the content
        // is measured at 320 and the slot is 320 wide even if the content is narrower.
        const std::optional<double> width = m_record->fill_width ? m_record->fill_width : proposal.width;
        const Size content = subviews.measure(children.front(), {width, std::nullopt});
        return width ? Size{*width, content.height} : content;
    }
    void place(Subview& subviews, Children children, Rect bounds) const override {
        if (!children.empty()) subviews.place(children.front(), {0, 0, bounds.width, bounds.height});
    }

private:
    std::shared_ptr<SlotRecord> m_record;
};

} // namespace

// Ids start at 1, so 0 is never handed out.
std::uint64_t next_native_id() { return ++t_native_ids.get().last_id; }

bool note_slot_width(std::uint64_t slot_id, double width) {
    auto& widths = t_native_ids.get().slot_widths;
    const auto found = widths.find(slot_id);
    // NaN never equals the noted width, so it always counts as a change.
    if (found != widths.end() && found->second == width) return false;
    widths.insert_or_assign(slot_id, width);
    return true;
}

std::optional<double> slot_width(std::uint64_t slot_id) {
    const auto& widths = t_native_ids.get().slot_widths;
    const auto found = widths.find(slot_id);
    if (found == widths.end()) return std::nullopt;
    return found->second;
}

void forget_slot_width(std::uint64_t slot_id) {
    // May run after the thread's state is gone; there is then nothing left to erase.
    if (NativeIdState* state = t_native_ids.if_alive()) state->slot_widths.erase(slot_id);
}

NodeId SettingsSlot::mount(NodeId parent) && {
    const NodeId node = create_child_with_state(parent, slot_node_kind,
                                                AnyValue::make<SlotProps>(SlotProps{record->slot_id, record->mode}),
                                                std::make_shared<SlotLayout>(record));
    record->content_node = node;
    // Events and deferred work are run after the identifier is set and before the content is
    // mounted, so they meet an empty slot.
    if (element_id) {
        tree::set_node_element_id(node, *element_id);
        flush_events();
        run_deferred();
    }
    // Mounting consumes the content, and the exchange leaves the member null beforehand.
    if (content) std::move(*std::exchange(content, nullptr)).mount(node);
    return node;
}

} // namespace kuv::settings
