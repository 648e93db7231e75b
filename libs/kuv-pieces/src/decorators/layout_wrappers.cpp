// Layout wrappers: a "kuv.layout" node laid out by one of the layout
// library's wrapper delegates, with the inner piece mounted inside it.
#include <kuv/pieces/modifiers.hpp>

#include <kuv/core/node_creation.hpp>
#include <kuv/layout/container_props.hpp>
#include <kuv/layout/wrapper_layouts.hpp>

#include <cmath>

#include <algorithm>
#include <array>
#include <utility>

namespace kuv {

namespace {

// A "kuv.layout" node around the inner piece; with a second piece (the
// overlay) a "kuv.container" holding both, the inner one first.
class LayoutPiece final : public AnyPiece {
public:
    LayoutPiece(std::shared_ptr<LayoutDelegate> delegate, LayoutTraits traits, AnyPieceBox inner, AnyPieceBox second)
        : m_delegate(std::move(delegate)), m_traits(traits), m_inner(std::move(inner)), m_second(std::move(second)) {}

    NodeId mount(NodeId parent) && override {
        const NodeId node =
            m_second ? create_child_with_state(parent, "kuv.container", AnyValue::make<ContainerProps>(),
                                               std::move(m_delegate), m_traits)
                     : create_layout_child(parent, std::move(m_delegate), m_traits);
        std::move(*std::exchange(m_inner, nullptr)).mount(node);
        if (m_second) std::move(*std::exchange(m_second, nullptr)).mount(node);
        return node;
    }

private:
    std::shared_ptr<LayoutDelegate> m_delegate;
    LayoutTraits m_traits;
    AnyPieceBox m_inner;
    AnyPieceBox m_second;
};

class LayoutWrapper final : public Wrapper {
public:
    LayoutWrapper(std::shared_ptr<LayoutDelegate> delegate, LayoutTraits traits = {}, AnyPieceBox second = nullptr)
        : m_delegate(std::move(delegate)), m_traits(traits), m_second(std::move(second)) {}

    AnyPieceBox wrap(AnyPieceBox inner) && override {
        return std::make_unique<LayoutPiece>(std::move(m_delegate), m_traits, std::move(inner), std::move(m_second));
    }

private:
    std::shared_ptr<LayoutDelegate> m_delegate;
    LayoutTraits m_traits;
    AnyPieceBox m_second;
};

// A frame dimension that is infinite, NaN or negative counts as 0.
double frame_length(double length) { return std::isfinite(length) && length > 0 ? length : 0; }

std::unique_ptr<Wrapper> layout_wrapper(std::shared_ptr<LayoutDelegate> delegate, LayoutTraits traits = {}) {
    return std::make_unique<LayoutWrapper>(std::move(delegate), traits);
}

} // namespace

double spacing_length(SpacingStep step) {
    static constexpr std::array<double, 5> lengths{4, 8, 12, 16, 24};
    return lengths.at(static_cast<std::size_t>(step));
}

std::unique_ptr<Wrapper> padding(Insets insets) { return layout_wrapper(std::make_shared<PaddingLayout>(insets)); }

std::unique_ptr<Wrapper> padding(double length) { return padding(Insets{length, length, length, length}); }

std::unique_ptr<Wrapper> padding(SpacingStep step) { return padding(spacing_length(step)); }

std::unique_ptr<Wrapper> fill(FillAxis axis) {
    LayoutTraits traits;
    traits.weight = 1.0;
    traits.fill_width = axis != FillAxis::Vertical;
    traits.fill_height = axis != FillAxis::Horizontal;
    return layout_wrapper(std::make_shared<FillLayout>(traits.fill_width, traits.fill_height), traits);
}

std::unique_ptr<Wrapper> frame(double width, double height) {
    return layout_wrapper(std::make_shared<FrameLayout>(Proposal{frame_length(width), frame_length(height)}));
}

std::unique_ptr<Wrapper> width(double width) {
    return layout_wrapper(std::make_shared<FrameLayout>(Proposal{frame_length(width), std::nullopt}));
}

std::unique_ptr<Wrapper> max_width(double length) {
    return layout_wrapper(std::make_shared<SizeLimitLayout>(SizeLimit::MaxWidth, length));
}

std::unique_ptr<Wrapper> min_width(double length) {
    return layout_wrapper(std::make_shared<SizeLimitLayout>(SizeLimit::MinWidth, length));
}

std::unique_ptr<Wrapper> min_height(double length) {
    return layout_wrapper(std::make_shared<SizeLimitLayout>(SizeLimit::MinHeight, std::max(length, 0.0)));
}

std::unique_ptr<Wrapper> align(Alignment alignment) {
    return layout_wrapper(std::make_shared<AlignLayout>(static_cast<std::uint8_t>(alignment)));
}

// The first child (the inner piece) gives the size; the second is placed over it.
std::unique_ptr<Wrapper> overlay(AnyPieceBox second, Alignment alignment) {
    return std::make_unique<LayoutWrapper>(
        std::make_shared<OverlayLayout>(true, static_cast<std::uint8_t>(alignment)), LayoutTraits{}, std::move(second));
}

} // namespace kuv
