// Slots: nodes of kind "kuv-piece-settings.slot" that carry an ordinary
// piece into the native preference panel (a row's control, a row's or a
// page's own content). The slot's widget is first put into the panel's own
// widget and then moved by the panel renderer to where it belongs; the
// framework lays the content out, at its own size or at the width the
// native host reports for it.
#pragma once

#include <kuv/core/node_id.hpp>
#include <kuv/core/piece.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kuv::settings {

enum class SlotMode : std::uint8_t {
    Control = 0,  // the content keeps its own size
    Fill = 1,     // the content is laid out at the width its host reports
    Hidden = 2,   // invisible and inert: it only carries an element identifier
};

struct SlotProps {
    std::uint64_t slot_id = 0;
    SlotMode mode = SlotMode::Control;
};

struct SlotRecord {
    std::uint64_t slot_id = 0;
    std::optional<double> fill_width;
    std::optional<NodeId> content_node;  // the slot node, once mounted
    SlotMode mode = SlotMode::Control;
};

struct SettingsSlot {
    std::optional<std::string> element_id;
    std::shared_ptr<SlotRecord> record;
    AnyPieceBox content;

    NodeId mount(NodeId parent) &&;
};

// Section, row and slot ids of this thread: one counter, first id 1, never reused.
std::uint64_t next_native_id();

// The last width a native host gave a slot. `note_slot_width` answers
// whether it differs from the one noted before (a NaN always does).
bool note_slot_width(std::uint64_t slot_id, double width);
std::optional<double> slot_width(std::uint64_t slot_id);
void forget_slot_width(std::uint64_t slot_id);

} // namespace kuv::settings
