/*
 * Decides whether a drag may be dropped, tracks whether it hovers, and runs the application's
 * callbacks through ffi_guard. hover and drop both ask accepted_operation first, and a refusal
 * ends the hover. on_enter and on_leave run only when the hover flag changes, not on repeated
 * calls.
 */
#include <kuv/process/ffi_guard.hpp>
#include <kuv/spec/drop_target.hpp>

#include <algorithm>

namespace kuv {

DropTarget::DropTarget(DropHandler on_drop) : m_on_drop(std::move(on_drop)) {}

std::uint8_t DropTarget::accepted_operation(const DragOffer& offer) const {
    std::uint8_t candidate = drop_none;
    // A predicate replaces the type list entirely; accepted_types is read only without one.
    if (predicate) {
        candidate = process::ffi_guard(drop_none, [&] { return predicate(offer); });
    } else {
        const bool matches = std::any_of(accepted_types.begin(), accepted_types.end(), [&](const std::string& type) {
            return std::find(offer.types.begin(), offer.types.end(), type) != offer.types.end();
        });
        candidate = matches ? drop_copy : drop_none;
    }
    if (candidate == drop_none) return drop_none;
    // Whatever was chosen must also be among the source's operations, so a predicate cannot force
    // one that was not offered.
    const bool allowed = std::find(offer.operations.begin(), offer.operations.end(), candidate) != offer.operations.end();
    return allowed ? candidate : drop_none;
}

void DropTarget::end_hover() {
    // The flag is cleared before on_leave runs, so a nested call from it does not report leaving
    // twice.
    const bool was_hovered = std::exchange(*m_hovered, false);
    if (was_hovered && on_leave) process::ffi_guard([&] { on_leave(); });
}

std::uint8_t DropTarget::hover(const DragOffer& offer) {
    const std::uint8_t operation = accepted_operation(offer);
    if (operation == drop_none) {
        end_hover();
        return drop_none;
    }
    const bool was_hovered = std::exchange(*m_hovered, true);
    if (!was_hovered && on_enter) process::ffi_guard([&] { on_enter(offer); });
    return operation;
}

std::uint8_t DropTarget::drop(DragOffer offer, std::vector<TransferItem> items) {
    // Judged afresh, because the answer given while hovering is not stored.
    const std::uint8_t operation = accepted_operation(offer);
    if (operation == drop_none) {
        end_hover();
        return drop_none;
    }
    DropEvent event{std::move(items), offer.x, offer.y, offer.from_this_app, operation};
    // The handler's own answer is returned, and it may differ from the operation in the event.
    const std::uint8_t performed =
        process::ffi_guard(drop_none, [&] { return m_on_drop ? m_on_drop(std::move(event)) : drop_none; });
    end_hover();
    return performed;
}

void DropTarget::leave() { end_hover(); }

} // namespace kuv
