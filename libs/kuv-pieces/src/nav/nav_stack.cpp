#include <kuv/pieces/nav_stack.hpp>

#include <kuv/nav/nav_store.hpp>
#include <kuv/nav/route.hpp>

namespace kuv::nav_stack {

std::string saved_text(const std::vector<std::string>& segments) { return Route::to_string(segments, {}); }

std::optional<std::vector<std::string>> saved_segments(std::string_view state_id) {
    if (has_launch_deep_link()) return std::nullopt;
    const auto text = NavStateStore::load_state(state_id);
    if (!text) return std::nullopt;
    return Route::parse(*text).segments;
}

std::optional<NavScope> scope_to_attach() {
    auto scope = nav_scope::innermost();
    if (!scope || !scope->split || *scope->split) return std::nullopt;
    return scope;
}

} // namespace kuv::nav_stack
