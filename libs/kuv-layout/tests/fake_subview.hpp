// A `Subview` over fixed child descriptions, for delegate tests: each child
// answers a natural size (or a size computed from the proposal), traits, a
// baseline and children; placements, content sizes and overflow notices are
// recorded.
#pragma once

#include <kuv/layout/layout.hpp>

#include <functional>
#include <unordered_map>
#include <optional>
#include <vector>

namespace kuv::testing {

// Children must be added before a delegate asks about them: the queries look the id up with at,
// which throws for an unknown one. place does no lookup and records a frame for whatever id it is
// given.
class FakeSubview final : public Subview {
public:
    struct Child {
        Size natural;
        LayoutTraits traits;
        std::optional<double> baseline;
        std::vector<NodeId> children;
        // Overrides `natural` when set.
        std::function<Size(Proposal)> measure;
        // Stands last so that add can leave it out of its initialiser and get a visible child.
        bool hidden = false;
    };

    NodeId add(Size natural, LayoutTraits traits = {}, std::optional<double> baseline = {},
               std::vector<NodeId> children = {}) {
        // The empty function in last place makes measure answer the natural size whatever is
        // proposed.
        return add_child({natural, traits, baseline, std::move(children), {}});
    }
    NodeId add_child(Child child) {
        // Numbers run from 1 and stay unique because children are never removed from the map.
        const NodeId id{static_cast<std::uint32_t>(m_children.size() + 1), 1};
        m_children.emplace(id, std::move(child));
        return id;
    }
    // A child whose size is its proposal, natural size in absent dimensions.
    NodeId add_flexible_size(Size natural, LayoutTraits traits = {}) {
        // Captures the natural size by value, since the function is called long after the argument
        // is gone.
        return add_child({natural, traits, std::nullopt, {}, [natural](Proposal p) {
                        return Size{p.width.value_or(natural.width), p.height.value_or(natural.height)};
                    }});
    }

    Size measure(NodeId child, Proposal proposal) override {
        measured.emplace_back(child, proposal);
        const Child& c = m_children.at(child);
        return c.measure ? c.measure(proposal) : c.natural;
    }
    // Keeps the last frame only: placing a child twice leaves no trace of the first.
    void place(NodeId child, Rect frame) override { placed[child] = frame; }
    // Records the frame as place does, so tests find it in the same map, and notes the id as well.
    void place_unmirrored(NodeId child, Rect frame) override { placed[child] = frame; unmirrored.push_back(child); }
    LayoutTraits traits(NodeId child) override { return m_children.at(child).traits; }
    std::vector<NodeId> children(NodeId child) override { return m_children.at(child).children; }
    bool hidden(NodeId child) override { return m_children.at(child).hidden; }
    Size intrinsic_size(Proposal proposal) override {
        return {proposal.width.value_or(intrinsic.width), proposal.height.value_or(intrinsic.height)};
    }
    // Ignores the size passed in, so a test cannot tell from the answer which size a delegate
    // asked with.
    std::optional<double> baseline(NodeId child, double, double) override { return m_children.at(child).baseline; }
    void content_size(double width, double height) override { content = Size{width, height}; }
    double scroll_bar_thickness(bool) override { return scroll_bar; }
    void overflow(double length) override { overflows.push_back(length); }

    Size intrinsic{};
    double scroll_bar = 0;
    std::vector<std::pair<NodeId, Proposal>> measured;
    // A missing entry means the child was never placed, which tests for groups and hidden children
    // rely on.
    std::unordered_map<NodeId, Rect> placed;
    std::vector<NodeId> unmirrored;
    // Stays empty until a size is reported, which keeps a report of zero apart from no report.
    std::optional<Size> content;
    std::vector<double> overflows;

private:
    std::unordered_map<NodeId, Child> m_children;
};

} // namespace kuv::testing
