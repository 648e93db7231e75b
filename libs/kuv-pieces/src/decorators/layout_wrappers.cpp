// Layout wrappers: a "kuv.layout" node laid out by one of the layout
// library's wrapper delegates, with the inner piece mounted inside it.
#include <kuv/pieces/modifiers.hpp>

#include <kuv/core/node_creation.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/layout/wrapper_layouts.hpp>
#include <kuv/pieces/property_effect.hpp>
#include <kuv/spec/container_props.hpp>

#include <cmath>

#include <algorithm>
#include <array>
#include <functional>
#include <utility>

namespace kuv {

namespace {

using MakeDelegate = std::function<std::shared_ptr<LayoutDelegate>()>;
using FollowNode = std::function<void(NodeId)>;

// A "kuv.layout" node around the inner piece, its delegate made at mount;
// with a second piece (the overlay) a "kuv.container" holding both, the
// inner one first. `follow` keeps a reactive delegate current.
class LayoutPiece final : public AnyPiece {
public:
    LayoutPiece(MakeDelegate make, LayoutTraits traits, FollowNode follow, AnyPieceBox inner, AnyPieceBox second,
                bool fixed_size)
        : m_make(std::move(make)), m_traits(traits), m_follow(std::move(follow)), m_inner(std::move(inner)),
          m_second(std::move(second)), m_fixed_size(fixed_size) {}

    NodeId mount(NodeId parent) && override {
        const NodeId node = m_second ? create_child_with_state(parent, "kuv.container",
                                                               AnyValue::make<ContainerProps>(), m_make(), m_traits)
                                     : create_layout_child(parent, m_make(), m_traits,
                                                           m_fixed_size ? MeasureBoundary::Stops : MeasureBoundary::Passes);
        std::move(*std::exchange(m_inner, nullptr)).mount(node);
        if (m_second) std::move(*std::exchange(m_second, nullptr)).mount(node);
        if (m_follow) m_follow(node);
        return node;
    }

private:
    MakeDelegate m_make;
    LayoutTraits m_traits;
    FollowNode m_follow;
    AnyPieceBox m_inner;
    AnyPieceBox m_second;
    bool m_fixed_size;
};

// A fixed-size layout node is a boundary: a change of measure inside it
// never reaches the ancestors' measures.
class LayoutWrapper final : public Wrapper {
public:
    LayoutWrapper(MakeDelegate make, LayoutTraits traits, FollowNode follow = {}, AnyPieceBox second = nullptr,
                  bool fixed_size = false)
        : m_make(std::move(make)), m_traits(traits), m_follow(std::move(follow)), m_second(std::move(second)),
          m_fixed_size(fixed_size) {}

    AnyPieceBox wrap(AnyPieceBox inner) && override {
        return std::make_unique<LayoutPiece>(std::move(m_make), m_traits, std::move(m_follow), std::move(inner),
                                             std::move(m_second), m_fixed_size);
    }

private:
    MakeDelegate m_make;
    LayoutTraits m_traits;
    FollowNode m_follow;
    AnyPieceBox m_second;
    bool m_fixed_size;
};

// A frame dimension that is infinite, NaN or negative counts as 0.
double frame_length(double length) { return std::isfinite(length) && length > 0 ? length : 0; }

std::unique_ptr<Wrapper> layout_wrapper(std::shared_ptr<LayoutDelegate> delegate, LayoutTraits traits = {}) {
    return std::make_unique<LayoutWrapper>([delegate = std::move(delegate)] { return delegate; }, traits);
}

// A layout whose delegate is made from the source's value at mount and
// updated by an effect when a reactive source changes (values compared as
// given, NaN never equal; the delegate takes them sanitised), then marked
// for layout.
template <class T, class Delegate>
std::unique_ptr<Wrapper> following_layout(Reactive<T> source, std::function<T(T)> sanitise,
                                          std::function<std::shared_ptr<Delegate>(const T&)> make,
                                          std::function<void(Delegate&, const T&)> update) {
    struct Shared {
        Reactive<T> source;
        std::function<T(T)> sanitise;
        std::shared_ptr<Delegate> delegate;
        T at_mount{};
    };
    auto shared = std::make_shared<Shared>(Shared{std::move(source), std::move(sanitise), nullptr, T{}});
    // The value as given is what is compared, so a new value is applied even
    // where it is stored the same as the last one.
    MakeDelegate make_delegate = [shared, make = std::move(make)] {
        shared->at_mount = shared->source.get_untracked();
        shared->delegate = make(shared->sanitise(shared->at_mount));
        return shared->delegate;
    };
    FollowNode follow = [shared, update = std::move(update)](NodeId node) {
        if (!shared->source.is_reactive()) return;
        property_effect<T>([shared] { return shared->source.get(); }, shared->at_mount,
                           [shared, update, node](const T& value) {
                               update(*shared->delegate, shared->sanitise(value));
                               tree::mark_needs_layout(node);
                           });
    };
    return std::make_unique<LayoutWrapper>(std::move(make_delegate), LayoutTraits{}, std::move(follow));
}

std::unique_ptr<Wrapper> size_limit(SizeLimit limit, Reactive<double> length) {
    // A negative minimum width acts as 0 in the layout; a minimum height is
    // stored as at least 0, and as 0 when it is not a number.
    auto sanitise = limit == SizeLimit::MinHeight ? [](double value) { return value > 0 ? value : 0.0; }
                                                  : [](double value) { return value; };
    return following_layout<double, SizeLimitLayout>(
        std::move(length), sanitise, [limit](const double& value) { return std::make_shared<SizeLimitLayout>(limit, value); },
        [](SizeLimitLayout& layout, const double& value) { layout.set_value(value); });
}

} // namespace

double spacing_length(SpacingStep step) {
    static constexpr std::array<double, 5> lengths{4, 8, 12, 16, 24};
    return lengths.at(static_cast<std::size_t>(step));
}

std::unique_ptr<Wrapper> padding(Insets insets) { return layout_wrapper(std::make_shared<PaddingLayout>(insets)); }

std::unique_ptr<Wrapper> padding(double length) { return padding(Insets{length, length, length, length}); }

std::unique_ptr<Wrapper> padding(SpacingStep step) { return padding(spacing_length(step)); }

std::unique_ptr<Wrapper> padding(Reactive<Insets> insets) {
    return following_layout<Insets, PaddingLayout>(
        std::move(insets), [](Insets value) { return value; },
        [](const Insets& value) { return std::make_shared<PaddingLayout>(value); },
        [](PaddingLayout& layout, const Insets& value) { layout.set_insets(value); });
}

std::unique_ptr<Wrapper> fill(FillAxis axis) {
    LayoutTraits traits;
    traits.weight = 1.0;
    traits.fill_width = axis != FillAxis::Vertical;
    traits.fill_height = axis != FillAxis::Horizontal;
    return layout_wrapper(std::make_shared<FillLayout>(traits.fill_width, traits.fill_height), traits);
}

std::unique_ptr<Wrapper> frame(double width, double height) {
    const auto delegate = std::make_shared<FrameLayout>(Proposal{frame_length(width), frame_length(height)});
    return std::make_unique<LayoutWrapper>([delegate] { return delegate; }, LayoutTraits{}, FollowNode{}, nullptr, true);
}

std::unique_ptr<Wrapper> frame(Reactive<double> width, Reactive<double> height) {
    if (!width.is_reactive() && !height.is_reactive()) return frame(width.get_untracked(), height.get_untracked());
    const auto present = [](const Reactive<double>& length) -> Reactive<std::optional<double>> {
        if (!length.is_reactive()) return std::optional(length.get_untracked());
        return [length] { return std::optional(length.get()); };
    };
    return optional_frame(present(width), present(height));
}

std::unique_ptr<Wrapper> optional_frame(Reactive<std::optional<double>> width, Reactive<std::optional<double>> height) {
    // The dimensions are compared as they are stored: presence first, then
    // the values as floats.
    const auto clean = [](std::optional<double> length) { return length ? std::optional(frame_length(*length)) : length; };
    Reactive<Proposal> both = [width, height, clean] { return Proposal{clean(width.get()), clean(height.get())}; };
    if (!width.is_reactive() && !height.is_reactive())
        both = Proposal{clean(width.get_untracked()), clean(height.get_untracked())};
    return following_layout<Proposal, FrameLayout>(
        std::move(both), [](Proposal value) { return value; },
        [](const Proposal& value) { return std::make_shared<FrameLayout>(value); },
        [](FrameLayout& layout, const Proposal& value) { layout.set_frame(value); });
}

std::unique_ptr<Wrapper> width(double width) {
    return layout_wrapper(std::make_shared<FrameLayout>(Proposal{frame_length(width), std::nullopt}));
}

std::unique_ptr<Wrapper> max_width(Reactive<double> length) { return size_limit(SizeLimit::MaxWidth, std::move(length)); }

std::unique_ptr<Wrapper> min_width(Reactive<double> length) { return size_limit(SizeLimit::MinWidth, std::move(length)); }

std::unique_ptr<Wrapper> min_height(Reactive<double> length) { return size_limit(SizeLimit::MinHeight, std::move(length)); }

std::unique_ptr<Wrapper> align(Alignment alignment) {
    return layout_wrapper(std::make_shared<AlignLayout>(static_cast<std::uint8_t>(alignment)));
}

// The first child (the inner piece) gives the size; the second is placed over it.
std::unique_ptr<Wrapper> overlay(AnyPieceBox second, Alignment alignment) {
    auto layout = std::make_shared<OverlayLayout>(true, static_cast<std::uint8_t>(alignment));
    return std::make_unique<LayoutWrapper>([layout] { return layout; }, LayoutTraits{}, FollowNode{}, std::move(second));
}

} // namespace kuv
