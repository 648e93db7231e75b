// A headless tree that reads back what the test decides: captures, paints,
// displayed properties, widget readouts, audit records and whether its
// transitions have settled.
#pragma once

#include <kuv/image/readout.hpp>
#include <kuv/tree/testing/headless_tree.hpp>

#include <deque>
#include <map>
#include <utility>
#include <unordered_map>
#include <vector>

namespace kuv::script::testing {

class ReadingTree final : public kuv::testing::HeadlessTree {
public:
    using HeadlessTree::HeadlessTree;

    std::expected<Png, std::string> capture_window() override {
        if (picture) return *picture;
        return std::unexpected("no window");
    }
    std::expected<Png, std::string> capture_dialog(NodeId) override { return capture_window(); }
    AnyValue capture_after_paint(std::optional<NodeId>, std::uint64_t capture) override {
        asked_paints.push_back(capture);
        if (paints.empty()) return AnyValue::make<PaintCheckpoint>(PaintCheckpoint::Ready);
        AnyValue next = std::move(paints.front());
        paints.pop_front();
        return next;
    }
    std::optional<std::uint32_t> painted_frames(std::optional<NodeId>) override { return frames; }
    SupportLevel snapshot_supported() override { return snapshots; }
    std::optional<DisplayedState> presentation_state(NodeId node) override {
        const auto found = displayed.find(node);
        if (found == displayed.end()) return DisplayedState{};
        return found->second;
    }
    AnyValue read_native_value(NodeId node) override {
        const auto found = readouts.find(node);
        if (found == readouts.end()) return {};
        return AnyValue::make<NativeReadout>(found->second);
    }
    std::vector<AuditRecord> snapshot_elements() override { return records; }
    bool transitions_settled() override { return settled; }
    // A desktop tree counts a frame from the nearest ancestor with a widget,
    // not from the parent: the test tells such offsets, node to ancestor.
    std::optional<ev::Point> offset_to_ancestor(NodeId node, NodeId ancestor) override {
        const auto told = offsets.find({node.packed(), ancestor.packed()});
        if (told != offsets.end()) return told->second;
        return HeadlessTree::offset_to_ancestor(node, ancestor);
    }

    std::optional<Png> picture;
    bool settled = true;  // false: a transition is running
    std::deque<AnyValue> paints;  // answered in turn, then Ready
    std::vector<std::uint64_t> asked_paints;
    std::optional<std::uint32_t> frames;  // none: the tree counts no painted frames
    SupportLevel snapshots = SupportLevel::Native;
    std::unordered_map<NodeId, DisplayedState> displayed;  // others: nothing displayed
    std::unordered_map<NodeId, NativeReadout> readouts;    // others: no widget
    std::vector<AuditRecord> records;
    std::map<std::pair<std::uint64_t, std::uint64_t>, ev::Point> offsets;  // packed keys
};

}  // namespace kuv::script::testing
