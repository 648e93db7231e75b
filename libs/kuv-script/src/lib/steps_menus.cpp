// Menu and context-menu steps: an item found in the program's own menu
// model by label, standard command or identifier, and its action run. An
// item without an action of the program is refused, not clicked natively.
#include "elements.hpp"
#include "steps.hpp"

#include <kuv/core/tree_access.hpp>
#include <kuv/menu/menu_actions.hpp>
#include <kuv/menu/menu_bar.hpp>
#include <kuv/menu/menu_tree.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/script-protocol/json_text.hpp>

#include <fmt/format.h>

#include <array>
#include <utility>

namespace kuv::script::detail {
namespace {

// Finds one item in a menu model and runs its action, for the menu bar and for an element's
// context menu. A step is first turned into a query, the model is searched recursively while the
// titles of the open submenus are kept on a stack, and the hits are then judged: exactly one must
// remain, it must carry an action, and it must be enabled. The search gathers every match instead
// of stopping at the first, which is how ambiguity is noticed. Running the action ends with a
// drain of the effects it queued.
struct MenuQuery {
    // Compared with item titles when no identifier is given, and shown in messages.
    std::string label;
    // The message key as written, not localized, because it is compared with the name of an item's
    // role.
    std::optional<std::string> command;
    // When set, this alone decides whether an item matches; label and command are then ignored.
    std::optional<std::string> item_id;
    // Each requested submenu title as written and as a resolved message id.
    std::vector<std::pair<std::string, std::string>> path;
};

// One matching item, copied out of the model so that it can be judged after the search.
struct MenuHit {
    std::vector<std::string> titles;  // enclosing submenus, outermost first
    std::uint64_t action = 0;         // 0: only a native command
    bool enabled = true;
};

// Pairs each title with its localized form, so a path may be written in plain text or with message
// keys. An absent path gives an empty list, which matches everywhere.
std::vector<std::pair<std::string, std::string>> accepted_titles(const std::optional<std::vector<std::string>>& path) {
    std::vector<std::pair<std::string, std::string>> titles;
    if (path)
        for (const auto& title : *path) titles.emplace_back(title, localize_with_args(title, std::nullopt));
    return titles;
}

// The query of a step that names its item by identifier, label or message
// key (which also names a standard command); none when it names none.
std::optional<MenuQuery> query_of(const std::optional<std::string>& item_id, const std::optional<std::string>& item,
                                  const std::optional<std::string>& key,
                                  const std::optional<std::vector<std::string>>& path) {
    MenuQuery query;
    // The identifier comes first, then the literal title, then the key. A given but empty string
    // still counts as given.
    if (item_id)
        query.label = *item_id;
    else if (item)
        query.label = *item;
    else if (key)
        query.label = localize_with_args(*key, std::nullopt);
    else
        return std::nullopt;
    query.item_id = item_id;
    // Kept even when the label came from `item`, so a step with both matches an item by that title
    // or by that role.
    query.command = key;
    query.path = accepted_titles(path);
    return query;
}

// Compares the path with the innermost submenus, so outer ones may be left out. For an item under
// File, then Export, the path Export matches with `skip` 1, while the path File alone does not.
bool path_matches(const std::vector<std::string>& titles, const MenuQuery& query) {
    // Needed before the subtraction below, which is unsigned and would wrap for a path longer than
    // the nesting.
    if (titles.size() < query.path.size()) return false;
    const std::size_t skip = titles.size() - query.path.size();
    for (std::size_t i = 0; i < query.path.size(); ++i) {
        const auto& title = titles[skip + i];
        if (title != query.path[i].first && title != query.path[i].second) return false;
    }
    return true;
}

bool item_matches(const MenuItem& item, const MenuQuery& query) {
    if (query.item_id) return item.id == query.item_id;
    // The test for an empty title keeps an empty label from matching untitled items.
    if (!item.title.empty() && item.title == query.label) return true;
    // Reached for an item whose title did not match, so a standard command is found by its key
    // whatever title it shows.
    return query.command && item.role && role_name(*item.role) == *query.command;
}

// Walks the model depth first and appends to `hits`. `titles` is shared by the whole recursion and
// has to be back to its earlier content when a call returns.
void find_menu_items(const MenuModel& model, const MenuQuery& query, std::vector<std::string>& titles,
                     std::vector<MenuHit>& hits) {
    for (const auto& entry : model) {
        if (const auto* submenu = entry.submenu()) {
            titles.push_back(submenu->title);
            find_menu_items(submenu->entries, query, titles, hits);
            // Entries that are neither a submenu nor an item are passed over. A submenu's own
            // title serves the path and is not itself a candidate.
            titles.pop_back();
        } else if (const auto* item = entry.item()) {
            if (item_matches(*item, query) && path_matches(titles, query))
                hits.push_back({titles, item->action, item->enabled});
        }
    }
}

// Starts the recursive search with an empty title stack; the hits come back in menu order.
std::vector<MenuHit> find_menu_items(const MenuModel& model, const MenuQuery& query) {
    std::vector<std::string> titles;
    std::vector<MenuHit> hits;
    find_menu_items(model, query, titles, hits);
    return hits;
}

// How messages name the wanted item.
std::string shown_target(const MenuQuery& query) {
    if (query.item_id) return "id " + script::quoted(*query.item_id);
    return script::quoted(query.label);
}

// The action the application registered for a standard command that works
// without being shown in a menu.
std::optional<std::uint64_t> standard_action(std::string_view key) {
    static constexpr std::array<std::pair<std::string_view, menu::StandardCommand>, 4> commands{{
        {"kuv_about", menu::StandardCommand::About},
        {"kuv_new_window", menu::StandardCommand::NewWindow},
        {"kuv_preferences", menu::StandardCommand::Preferences},
        {"kuv_check_for_updates", menu::StandardCommand::CheckForUpdates},
    }};
    for (const auto& [name, command] : commands) {
        if (name != key) continue;
        // A known command without a registered action falls through to the empty result, just like
        // an unknown key.
        if (const auto action = menu::standard_command(command)) return action;
    }
    return std::nullopt;
}

Response run_action(std::uint64_t action) {
    menu::dispatch_action(action);
    drain_effects();
    return Response::success();
}

// Lists where each hit sits, for the message about ambiguity. Hits under File, then Export, and
// under Edit give two quoted paths, File ▸ Export and Edit; an item at the top level gives an
// empty one.
std::string joined_paths(const std::vector<MenuHit>& hits) {
    std::vector<std::string> paths;
    for (const auto& hit : hits) paths.push_back(fmt::format("{}", fmt::join(hit.titles, " ▸ ")));
    std::string out = "[";
    for (std::size_t i = 0; i < paths.size(); ++i) out += (i > 0 ? ", " : "") + script::quoted(paths[i]);
    return out + "]";
}

}  // namespace

Response context_menu(const op::ContextMenu& step) {
    // An answer here ends the step before the element is resolved, which lets a step marked
    // `if_present` finish early.
    if (auto early = if_present_answer(step.id, step.if_present)) return std::move(*early);
    const auto node = resolve_element(step.id);
    if (!node) return node.error();
    // The tree access just fetches the provider. The menu is built after that access has ended, so
    // the provider's code does not run inside it.
    const auto builder = with_tree([&](MenuTree& menus) { return menus.menu_provider_at(*node); });
    const std::string id = script::quoted(step.id);
    if (!builder) return Response::error(fmt::format("context_menu {}: the element has no menu", id), true);
    // The menu is built as if requested at the point (0, 0), so a provider that looks at the
    // position sees that one.
    const MenuModel model = (*builder)(ev::Point{0, 0});

    const auto found_query = query_of(step.item_id, step.item, step.key, step.path);
    if (!found_query) return Response::error("context_menu: needs `item_id:`, `item:` or `key:`", false);
    const MenuQuery& query = *found_query;
    const std::string target = shown_target(query);

    const auto hits = find_menu_items(model, query);
    if (hits.empty()) return Response::error(fmt::format("context_menu {}: no item {}", id, target), true);
    if (hits.size() > 1)
        return Response::error(fmt::format("context_menu {}: {} is ambiguous; add a path", id, target), false);
    const MenuHit& hit = hits.front();
    // Tested before the enabled flag, so an item without an action gets this message even when it
    // is also disabled.
    if (hit.action == 0)
        return Response::error(fmt::format("context_menu {}: {} runs a native command (no kuv action)", id, target),
                               false);
    if (!hit.enabled) return Response::error(fmt::format("context_menu {}: {} is disabled", id, target), true);
    return run_action(hit.action);
}

Response menu(const op::Menu& step) {
    const auto found_query = query_of(step.id, step.item, step.key, step.path);
    if (!found_query) return Response::error("menu: needs `id:`, `item:` or `key:`", false);
    const MenuQuery& query = *found_query;

    const auto hits = find_menu_items(menu::current_model(), query);
    // The registered action is a fallback for a key without a match in the menu bar. An item that
    // is shown wins, together with its disabled state.
    if (hits.empty() && step.key) {
        if (const auto action = standard_action(*step.key)) return run_action(*action);
    }
    const std::string target = shown_target(query);
    if (hits.empty()) return Response::error(fmt::format("menu: no item {}", target), true);
    if (hits.size() > 1)
        return Response::error(
            fmt::format("menu: {} is ambiguous — disambiguate with path: {}", target, joined_paths(hits)), false);
    const MenuHit& hit = hits.front();
    if (hit.action == 0)
        return Response::error(
            fmt::format("menu: {} runs a native selector (no kuv action) — not invokable from kuvscript", target),
            false);
    if (!hit.enabled) return Response::error(fmt::format("menu: {} is disabled", target), true);
    return run_action(hit.action);
}

}  // namespace kuv::script::detail
