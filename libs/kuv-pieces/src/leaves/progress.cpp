/*
 * Mounts either a progress bar or a spinning indicator, depending on whether a fraction is given.
 * The choice is made once at mount, and at most one effect follows: the fraction for a bar, the
 * spinning flag for an indicator.
 */
#include <kuv/pieces/progress.hpp>

#include <kuv/core/node_creation.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/pieces/property_effect.hpp>

#include <cmath>

namespace kuv {

namespace {

void send_progress(NodeId node, ProgressUpdate update) {
    tree::send(node, update, kuv::Relayout::No);
}

} // namespace

// Limits the value to the range 0 to 1: -0.2 gives 0 and 1.7 gives 1.
double progress_fraction(double value) {
    if (value < 0) return 0;
    if (value > 1) return 1;
    return value;
}

NodeId ProgressSettings::mount(NodeId parent) && {
    ProgressProps props;
    props.large = size == IndicatorSize::Large;
    if (fraction) {
        props.has_value = true;
        props.value = progress_fraction(fraction->get_untracked());
    } else {
        props.spinning = spinning.get_untracked();
    }
    // A bar stretches across its parent; an indicator keeps its own size.
    LayoutTraits traits;
    traits.fill_width = props.has_value;
    const NodeId node = create_child(parent, "kuv.progress", AnyValue::make<ProgressProps>(props), traits);

    if (fraction && fraction->is_reactive()) {
        // Limited inside the effect as well, so its values compare with the one in the props: 1.2
        // and 1.5 both count as 1.
        property_effect<double>([value = *fraction] { return progress_fraction(value.get()); }, props.value,
                                [node](const double& value) { send_progress(node, progress_update::Fraction{value}); });
    } else if (!fraction && spinning.is_reactive()) {
        property_effect<bool>([flag = spinning] { return flag.get(); }, props.spinning,
                              [node](const bool& on) { send_progress(node, progress_update::Spinning{on}); });
    }
    return node;
}

} // namespace kuv
