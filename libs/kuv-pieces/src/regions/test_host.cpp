/*
 * Hosts either the application's root or the page of the current conformance test. A reset
 * callback raises a counter, the counter is the key of a keyed region, and its new value makes the
 * region build its content again.
 */
#include <kuv/pieces/test_host.hpp>

#include <kuv/automation/conformance.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/pieces/keyed_region.hpp>
#include <kuv/pieces/spacing.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/reactive/signal.hpp>

namespace kuv {
namespace {

AnyPieceBox shown_piece(const std::function<AnyPieceBox()>& app_root) {
    const auto test = conformance::current_test();
    // Outside a test, or for a test without a page, the application itself is shown; its
    // exceptions are not caught here.
    if (!test || !test->page) return app_root();
    try {
        return test->page();
    } catch (...) {
        // A page that throws leaves its message as the test's note and an empty spacer in its
        // place.
        conformance::set_note(panic_message(std::current_exception()));
        return erase(spacer());
    }
}

} // namespace

AnyPieceBox test_host(std::function<AnyPieceBox()> app_root) {
    // Each change of the shown test builds the content anew.
    const auto changes = create_signal(current_owner(), std::uint64_t{0});
    conformance::set_reset_callback(std::make_shared<const std::function<void()>>(
        [changes] { changes.set(changes.get_untracked() + 1); }));
    return erase(keyed_region<std::uint64_t>([changes] { return std::optional(changes.get()); },
                                             [app_root = std::move(app_root)](const std::uint64_t&) {
                                                 return shown_piece(app_root);
                                             })
                 | fill(FillAxis::Both));
}

} // namespace kuv
