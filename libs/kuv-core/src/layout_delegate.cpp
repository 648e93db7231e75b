/*
 * Measures a view as its intrinsic size under the proposal, ignoring the children.
 */
#include <kuv/core/layout_delegate.hpp>

namespace kuv {

Size IntrinsicDelegate::measure(Subview& subviews, Children, Proposal proposal) const {
    return subviews.intrinsic_size(proposal);
}

} // namespace kuv
