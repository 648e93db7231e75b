/*
 * Holds the operations on menu models that need no thread state: role names, title comparison,
 * binding actions to roles, and comparing two models. Most of them pass a small callback to one
 * recursive walk, whose answer decides whether the search goes on. An action of zero means unbound
 * throughout, and binding never replaces an id that is already there.
 */
#include <kuv/menu/menu.hpp>

#include <kuv/base/utf8.hpp>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>

namespace kuv {

std::string_view role_name(MenuRole role) {
    // Indexed by the role's numeric value, so the order must follow the enum and a new role needs
    // an entry here.
    static constexpr std::array<std::string_view, 15> names{
        "kuv_cut",   "kuv_copy", "kuv_paste",       "kuv_select_all", "kuv_undo",
        "kuv_redo",  "kuv_delete", "kuv_about",     "kuv_quit",       "kuv_preferences",
        "kuv_minimize", "kuv_close", "kuv_fullscreen", "kuv_new_window", "kuv_check_for_updates"};
    return names[static_cast<std::size_t>(role)];
}

namespace menu {
namespace {

// Calls `visit` on every item, depth first; stops when it answers true.
template <class Model, class Visit>
bool walk_items(Model& model, Visit&& visit) {
    for (auto& entry : model) {
        if (auto* item = entry.item()) {
            if (visit(*item)) return true;
        } else if (auto* submenu = entry.submenu()) {
            if (walk_items(submenu->entries, visit)) return true;
        }
    }
    return false;
}

std::string normalised_title(std::string_view title) {
    std::string stripped;
    for (const char byte : title) {
        if (byte != '&') stripped.push_back(byte);
    }
    const auto trimmed = utf8::trim(stripped);
    auto text = icu::UnicodeString::fromUTF8(icu::StringPiece(trimmed.data(), static_cast<int32_t>(trimmed.size())));
    std::string lowered;
    text.toLower(icu::Locale::getRoot()).toUTF8String(lowered);
    return lowered;
}

} // namespace

// Visits the whole model so that each row with the role is bound. The result tells whether such a
// row exists, not whether it was changed.
bool bind_role(MenuModel& model, MenuRole role, std::uint64_t action) {
    bool found = false;
    walk_items(model, [&](MenuItem& item) {
        if (item.role != role) return false;
        found = true;
        if (item.action == 0) item.action = action;
        return false;
    });
    return found;
}

// Stops at the first Preferences row and answers true even if that row already had an action.
bool bind_first_preferences(MenuModel& model, std::uint64_t action) {
    return walk_items(model, [&](MenuItem& item) {
        if (item.role != MenuRole::Preferences) return false;
        if (item.action == 0) item.action = action;
        return true;
    });
}

std::vector<std::uint64_t> collect_actions(const MenuModel& model) {
    std::vector<std::uint64_t> actions;
    walk_items(model, [&](const MenuItem& item) {
        if (item.action != 0) actions.push_back(item.action);
        return false;
    });
    return actions;
}

void clear_actions(MenuModel& model) {
    walk_items(model, [](MenuItem& item) {
        item.action = 0;
        return false;
    });
}

// Compares everything except action ids, by clearing them on copies; titles, order and nesting
// must all agree.
bool same_shape(const MenuModel& a, const MenuModel& b) {
    if (a.size() != b.size()) return false;
    MenuModel left = a, right = b;
    clear_actions(left);
    clear_actions(right);
    return left == right;
}

bool titles_match(std::string_view a, std::string_view b) { return normalised_title(a) == normalised_title(b); }

} // namespace menu
} // namespace kuv
