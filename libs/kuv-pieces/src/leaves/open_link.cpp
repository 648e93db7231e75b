/*
 * Sends a link target down one of three paths: the caller's handler, in-app navigation for a
 * program's `#` target, or the URL opener.
 */
#include <kuv/pieces/behaviours.hpp>

#include <kuv/automation/conformance.hpp>
#include <kuv/nav/nav.hpp>
#include <kuv/spec/link_target.hpp>

namespace kuv {

void open_link(const std::string& target, LinkOrigin origin, const std::optional<OpenLink>& custom_open) {
    if (custom_open) {
        (*custom_open)(target);
        return;
    }
    if (origin == LinkOrigin::Program && target.starts_with('#')) {
        nav::apply_route(std::string_view(target).substr(1));
        return;
    }
    // A `#` target from rendered text also ends up at this check.
    if (is_openable_link(target)) tree::open_url(target);
}

} // namespace kuv
