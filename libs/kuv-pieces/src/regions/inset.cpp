/*
 * Lays out a single piece with leading space equal to a shared amount times a factor. The amount
 * is read through a pointer at each layout, so a new value takes effect the next time layout runs.
 */
#include <kuv/pieces/dynamic.hpp>

#include <kuv/core/layout_delegate.hpp>
#include <kuv/core/node_creation.hpp>
#include <kuv/spec/container_props.hpp>

#include <algorithm>
#include <cmath>

namespace kuv {

namespace {

class InsetLayout final : public LayoutDelegate {
public:
    InsetLayout(std::shared_ptr<const double> amount, double factor) : m_amount(std::move(amount)), m_factor(factor) {}

    Size measure(Subview& subviews, Children children, Proposal proposal) const override {
        const double leading = inset();
        if (children.empty()) return {leading, 0};
        std::optional<double> width = proposal.width;
        // The child is offered what remains, never less than zero: an inset of 40 in a proposed
        // width of 30 offers 0, yet the reported width still includes the full 40.
        if (width) width = std::max(*width - leading, 0.0);
        const Size child = subviews.measure(children.front(), {width, proposal.height});
        return {leading + child.width, child.height};
    }

    void place(Subview& subviews, Children children, Rect bounds) const override {
        if (children.empty()) return;
        // The inset is cut to the bounds so the child's width cannot go negative: 40 in bounds of
        // 100 leaves 60, and in bounds of 30 it leaves 0. A NaN width cannot be compared usefully,
        // so the inset is then used as it is.
        const double leading = std::isnan(bounds.width) ? inset() : std::min(inset(), bounds.width);
        const double width = bounds.width - leading;
        subviews.measure(children.front(), {width, bounds.height});
        subviews.place(children.front(), {leading, 0, width, bounds.height});
    }

private:
    double inset() const { return *m_amount * m_factor; }

    std::shared_ptr<const double> m_amount;
    double m_factor;
};

} // namespace

NodeId InsetProps::mount(NodeId parent) && {
    LayoutTraits traits;
    traits.fill_width = true;
    const NodeId node = create_child_with_state(parent, "kuv.container", AnyValue::make<ContainerProps>(),
                                                std::make_shared<InsetLayout>(std::move(amount), factor), traits);
    std::move(*std::exchange(content, nullptr)).mount(node);
    return node;
}

} // namespace kuv
