/*
 * Decides which drags in the sidebar are allowed and passes the accepted ones to the application's
 * handler. There are two sets of rules: plan_reorder moves an item onto another within a run of
 * movable rows, and plan_regroup moves an item to a place in a section. Drops arrive as display
 * rows, which count headers, while the rules work on item indexes; drag_rows links the two.
 * plan_regroup translates the drop and leaves the verdict to check_regroup, which
 * apply_regroup_request calls directly with item indexes. Guards read the destinations afresh, the
 * list's callbacks read its rows signal, and both do so untracked.
 */
#include <kuv/pieces/nav_drag.hpp>

#include <kuv/reactive/tracking.hpp>

#include <algorithm>

namespace kuv::nav_sidebar {

// Named rather than anonymous: the rules' templates capture these types.
namespace drag_rules {

// One display row as the rules see it: a section header shown above its
// item, or the item's own row.
struct DragRow {
    // Index into the keys, not a row number; a header carries the index of the item below it.
    std::size_t item;
    bool is_header;
};

// Three items with sections starting at 0 and 2 give five rows: header, item 0, item 1, header,
// item 2. Item 2 is therefore row 4.
std::vector<DragRow> drag_rows(std::size_t item_count, const std::function<bool(std::size_t)>& starts_section) {
    std::vector<DragRow> rows;
    for (std::size_t item = 0; item < item_count; ++item) {
        if (starts_section(item)) rows.push_back({item, true});
        rows.push_back({item, false});
    }
    return rows;
}

std::vector<DragRow> drag_rows(const std::vector<bool>& starts_section) {
    return drag_rows(starts_section.size(), [&](std::size_t item) { return starts_section[item]; });
}

template <NavKey K>
bool is_fixed(const NavMobilityFn<K>& mobility, const K& key) {
    return mobility(key) == NavMobility::Fixed;
}

template <NavKey K>
NavSnapshot<K> snapshot_untracked(NavDestinations<K>& destinations) {
    return untracked([&] { return collect_items(destinations); });
}

// Merges two outcomes, a refused drop and an accepted one that changes nothing, into "no plan",
// for callers that only want to know whether to call the handler.
template <NavKey K>
std::optional<RegroupPlan<K>> plan_of(const RegroupDecision<K>& decision) {
    return decision ? *decision : std::nullopt;
}

// Goes from rows to a model, which plan_regroup expands into rows again. from and to keep their
// meaning only if every header in the list is directly followed by an item, since a header without
// one is lost on the way.
template <NavKey K>
RegroupDecision<K> regroup_over_rows(const Signal<std::vector<NavRow<K>>>& rows, const NavMobilityFn<K>& mobility,
                                     std::uint64_t from, std::uint64_t to) {
    return plan_regroup(drag_model_from_rows(rows.get_untracked()), mobility, from, to);
}

} // namespace drag_rules

namespace {
namespace message = nav_drag_message;
using drag_rules::DragRow;
using drag_rules::drag_rows;
using drag_rules::is_fixed;
using drag_rules::plan_of;
using drag_rules::regroup_over_rows;
using drag_rules::snapshot_untracked;
} // namespace

// The three vectors run in parallel, one entry per item. Only the presence of a title matters
// here; its text is dropped.
template <NavKey K>
NavDragModel<K> drag_model(NavSnapshot<K> snapshot) {
    NavDragModel<K> model;
    model.keys = std::move(snapshot.keys);
    for (const auto& title : snapshot.section_titles) model.starts_section.push_back(title.has_value());
    model.section_ids = std::move(snapshot.section_ids);
    return model;
}

template <NavKey K>
NavDragModel<K> drag_model_from_rows(const std::vector<NavRow<K>>& rows) {
    NavDragModel<K> model;
    // The outer optional says whether a header was just seen, the inner one whether that header
    // has an id. A header without an id thus still starts a section.
    std::optional<std::optional<std::string>> header_id;  // set just after a header row
    for (const auto& row : rows) {
        if (!row.item) {
            header_id = row.section_id;
            continue;
        }
        model.keys.push_back(*row.item);
        model.starts_section.push_back(header_id.has_value());
        model.section_ids.push_back(header_id.value_or(std::nullopt));
        // Cleared so that only the first item after a header starts the section: header "s", a, b
        // gives the flags true, false and the ids "s", none.
        header_id.reset();
    }
    return model;
}

// Accepts a drop only if every row from the start to the target, both included, is a movable item,
// so an item cannot cross a header or a fixed item. With the rows header, a, b, header, c, moving
// row 1 to 2 calls the handler with a and b, while moving row 2 to 4 is refused because of the
// header at 3. Sorted items are not held back here.
template <NavKey K>
ReorderDecision plan_reorder(std::span<const K> keys, std::span<const std::optional<std::string>> section_titles,
                             const NavMobilityFn<K>& mobility, const NavReorderHandler<K>& handler,
                             std::uint64_t from, std::uint64_t to) {
    const auto rows = drag_rows(keys.size(), [&](std::size_t item) {
        // Titles may be fewer than keys; items beyond their end start no section.
        return item < section_titles.size() && section_titles[item].has_value();
    });
    // Indexes rows without a check, so the range tests below must come first.
    const auto movable_item = [&](std::uint64_t row) {
        return !rows[row].is_header && !is_fixed(mobility, keys[rows[row].item]);
    };
    if (from >= rows.size() || to >= rows.size() || !movable_item(from)) return std::unexpected(message::reorder_fixed_or_out_of_range);
    for (std::uint64_t row = std::min(from, to); row <= std::max(from, to); ++row) {
        if (!movable_item(row)) return std::unexpected(message::reorder_blocked);
    }
    const std::size_t moved = rows[from].item;
    const std::size_t target = rows[to].item;
    // A drop on the item's own row is accepted without calling the handler.
    if (moved != target) handler(keys[moved], keys[target]);
    return to;
}

// Works out where the row would stand after the drop and reads the section and the next item from
// its neighbours there. Take the rows header, a, b, header, c and a move from 1 to 3: the order
// becomes header, b, header, a, c, so a goes into c's section, before c.
template <NavKey K>
RegroupDecision<K> plan_regroup(const NavDragModel<K>& model, const NavMobilityFn<K>& mobility, std::uint64_t from,
                                std::uint64_t to) {
    const auto rows = drag_rows(model.starts_section);
    if (from >= rows.size() || rows[from].is_header) return std::unexpected(message::regroup_header_or_out_of_range);
    if (to >= rows.size()) return std::unexpected(message::regroup_target_out_of_range);

    // The rows as they would stand after the drop.
    std::vector<std::uint64_t> landing;
    for (std::uint64_t row = 0; row < rows.size(); ++row) {
        if (row != from) landing.push_back(row);
    }
    // to counts positions after the row has been taken out. It is below rows.size(), so it is at
    // most the length of the shortened list and the insertion is valid.
    landing.insert(landing.begin() + static_cast<std::ptrdiff_t>(to), from);

    // A header row is always followed by its item's row, so the section of
    // the nearest header above starts at the header's item.
    std::optional<std::size_t> section_start;
    // Counting position down to 1 and reading position - 1 keeps the unsigned index from going
    // below 0; with to == 0 the loop does not run.
    for (std::uint64_t position = to; position > 0; --position) {
        const DragRow& row = rows[landing[position - 1]];
        if (row.is_header) {
            section_start = row.item;
            break;
        }
    }
    if (!section_start) {
        // Without a header above, the drop is valid only if the list begins with items outside any
        // header; these form a section starting at item 0.
        if (rows.front().is_header) return std::unexpected(message::regroup_above_first_header);
        section_start = 0;
    }

    std::optional<std::size_t> before;
    // before stays empty when a header or the end of the list follows, which means the end of the
    // section.
    if (to + 1 < landing.size() && !rows[landing[to + 1]].is_header) before = rows[landing[to + 1]].item;
    return check_regroup(model, mobility, rows[from].item, *section_start, before);
}

// The result has three forms: an error refuses the move, an empty optional accepts it but changes
// nothing, and a plan describes the change. All arguments are item indexes, and before names the
// item to land in front of, or nothing for the section's end.
template <NavKey K>
RegroupDecision<K> check_regroup(const NavDragModel<K>& model, const NavMobilityFn<K>& mobility, std::size_t item,
                                 std::size_t section_start, std::optional<std::size_t> before) {
    const std::size_t count = model.keys.size();
    // at() throws if the flags are shorter than the keys, instead of reading past their end.
    const auto starts = [&](std::size_t index) { return static_cast<bool>(model.starts_section.at(index)); };
    if (item >= count || is_fixed(mobility, model.keys[item])) return std::unexpected(message::regroup_fixed_or_out_of_range);
    // Index 0 is accepted without a header, for leading items that belong to none.
    if (section_start >= count || (section_start != 0 && !starts(section_start))) {
        return std::unexpected(message::regroup_no_section_start);
    }
    // One past the section's last item: with sections starting at 0 and 2 among three items, the
    // first ends at 2 and the second at 3.
    std::size_t section_end = section_start + 1;
    while (section_end < count && !starts(section_end)) ++section_end;
    if (before && (*before == item || *before < section_start || *before >= section_end)) {
        return std::unexpected(message::regroup_before_outside_section);
    }
    // One fixed item closes the whole section to drops, even to moves within it. The section the
    // item leaves is not tested.
    for (std::size_t index = section_start; index < section_end; ++index) {
        if (is_fixed(mobility, model.keys[index])) return std::unexpected(message::regroup_section_fixed);
    }

    // Finds the start of the item's present section by walking back to the nearest start. Index 0
    // needs no test, as it is the result when nothing else is found.
    std::size_t own_start = 0;
    for (std::size_t index = item; index >= 1; --index) {
        if (starts(index)) {
            own_start = index;
            break;
        }
    }
    if (own_start == section_start) {
        // Sorted items may go to another section but not change place within their own.
        if (mobility(model.keys[item]) == NavMobility::Sorted) return std::unexpected(message::regroup_keeps_sorted_order);
        // In a section of items 0 and 1, item 0 before 1 and item 1 at the end are already in
        // place. These count as accepted, not refused.
        const bool before_successor = item + 1 < section_end && before == item + 1;
        const bool stays_last = item + 1 == section_end && !before;
        if (before_successor || stays_last) return std::optional<RegroupPlan<K>>();
    }
    // The section id is left empty for leading items without a header. Keys are copied into the
    // plan, so it does not depend on the model after the return.
    RegroupPlan<K> plan{model.keys[item], starts(section_start) ? model.section_ids.at(section_start) : std::nullopt,
                        std::nullopt};
    if (before) plan.before = model.keys[*before];
    return std::optional(std::move(plan));
}

// Unlike the callbacks made for the list, this guard also carries out the move: plan_reorder calls
// the handler before the row number is returned. Each call takes a new snapshot, so the rules see
// the destinations as they are at the drop.
template <NavKey K>
NavRowGuard reorder_guard(std::shared_ptr<NavDestinations<K>> destinations, NavReorderDrag<K> drag) {
    return [destinations = std::move(destinations), drag = std::move(drag)](
               std::uint64_t from, std::uint64_t to) -> std::expected<std::uint64_t, std::string> {
        const auto snapshot = snapshot_untracked(*destinations);
        auto decision = plan_reorder<K>(snapshot.keys, snapshot.section_titles, *drag.mobility, *drag.handler, from, to);
        if (!decision) return std::unexpected(std::string(decision.error()));
        return *decision;
    };
}

template <NavKey K>
NavRowGuard regroup_guard(std::shared_ptr<NavDestinations<K>> destinations, NavRegroupDrag<K> drag) {
    return [destinations = std::move(destinations), drag = std::move(drag)](
               std::uint64_t from, std::uint64_t to) -> std::expected<std::uint64_t, std::string> {
        const auto decision = plan_regroup(drag_model(snapshot_untracked(*destinations)), *drag.mobility, from, to);
        if (!decision) return std::unexpected(std::string(decision.error()));
        // The outer test above found no error; this one skips the handler when the drop changes
        // nothing. The row is accepted either way.
        if (*decision) (*drag.handler)(**decision);
        return to;
    };
}

// For requests that name an item and a section directly. A refused request and one without effect
// both end silently.
template <NavKey K>
void apply_regroup_request(NavDestinations<K>& destinations, const NavRegroupDrag<K>& drag, std::size_t item,
                           std::size_t section_start, std::optional<std::size_t> before) {
    const auto model = drag_model(snapshot_untracked(destinations));
    if (auto plan = plan_of<K>(check_regroup(model, *drag.mobility, item, section_start, before))) {
        (*drag.handler)(std::move(*plan));
    }
}

// Without a drag setting both lists stay empty. Otherwise movable has one flag per key, in the
// order of keys, while sorted is filled only for regrouping.
template <NavKey K>
NavMenuDragFlags drag_flags(const std::optional<NavDragSetting<K>>& drag, std::span<const K> keys) {
    NavMenuDragFlags flags;
    if (!drag) return flags;
    const bool regroup = std::holds_alternative<NavRegroupDrag<K>>(*drag);
    // The explicit reference return type avoids copying the function; it stays owned by the
    // setting.
    const auto& mobility = std::visit([](const auto& setting) -> const NavMobilityFn<K>& { return *setting.mobility; }, *drag);
    for (const K& key : keys) {
        const NavMobility answer = mobility(key);
        flags.movable.push_back(answer != NavMobility::Fixed);
        if (regroup) flags.sorted.push_back(answer == NavMobility::Sorted);
    }
    return flags;
}

// Takes the rows as still in the order before the move, so both indexes refer to that order.
// Mobility is not checked, which leaves that to the guard; rows out of range and headers are
// ignored.
template <NavKey K>
std::function<void(std::uint64_t, std::uint64_t)> reorder_action(Signal<std::vector<NavRow<K>>> rows,
                                                                 std::shared_ptr<const NavReorderHandler<K>> handler) {
    return [rows, handler = std::move(handler)](std::uint64_t from, std::uint64_t to) {
        const auto current = rows.get_untracked();
        if (from >= current.size() || to >= current.size()) return;
        const auto& moved = current[from].item;
        const auto& target = current[to].item;
        if (moved && target) (*handler)(*moved, *target);
    };
}

// Applies the full regroup rules again when the move is reported, so the handler receives a plan
// made from the rows at that time.
template <NavKey K>
std::function<void(std::uint64_t, std::uint64_t)> regroup_action(Signal<std::vector<NavRow<K>>> rows,
                                                                 NavRegroupDrag<K> drag) {
    return [rows, drag = std::move(drag)](std::uint64_t from, std::uint64_t to) {
        if (auto plan = plan_of<K>(regroup_over_rows(rows, *drag.mobility, from, to))) (*drag.handler)(std::move(*plan));
    };
}

template <NavKey K>
std::function<bool(std::uint64_t, std::uint64_t)> regroup_refused(Signal<std::vector<NavRow<K>>> rows,
                                                                  std::shared_ptr<const NavMobilityFn<K>> mobility) {
    return [rows, mobility = std::move(mobility)](std::uint64_t from, std::uint64_t to) {
        // has_value() is also true for an accepted drop that changes nothing, so such a drop is
        // not refused.
        return !regroup_over_rows(rows, *mobility, from, to).has_value();
    };
}

// The two key types the sidebar serves; a macro, since explicit
// instantiations cannot be generated by a template.
#define KUV_NAV_DRAG_INSTANTIATE(K)                                                                                    \
    template NavDragModel<K> drag_model(NavSnapshot<K>);                                                               \
    template NavDragModel<K> drag_model_from_rows(const std::vector<NavRow<K>>&);                                      \
    template ReorderDecision plan_reorder(std::span<const K>, std::span<const std::optional<std::string>>,           \
                                          const NavMobilityFn<K>&, const NavReorderHandler<K>&, std::uint64_t,         \
                                          std::uint64_t);                                                              \
    template RegroupDecision<K> plan_regroup(const NavDragModel<K>&, const NavMobilityFn<K>&, std::uint64_t,           \
                                             std::uint64_t);                                                           \
    template RegroupDecision<K> check_regroup(const NavDragModel<K>&, const NavMobilityFn<K>&, std::size_t,            \
                                              std::size_t, std::optional<std::size_t>);                                \
    template NavRowGuard reorder_guard(std::shared_ptr<NavDestinations<K>>, NavReorderDrag<K>);                        \
    template NavMenuDragFlags drag_flags(const std::optional<NavDragSetting<K>>&, std::span<const K>);                \
    template NavRowGuard regroup_guard(std::shared_ptr<NavDestinations<K>>, NavRegroupDrag<K>);                        \
    template void apply_regroup_request(NavDestinations<K>&, const NavRegroupDrag<K>&, std::size_t, std::size_t,       \
                                        std::optional<std::size_t>);                                                   \
    template std::function<void(std::uint64_t, std::uint64_t)> reorder_action(                                        \
        Signal<std::vector<NavRow<K>>>, std::shared_ptr<const NavReorderHandler<K>>);                                  \
    template std::function<void(std::uint64_t, std::uint64_t)> regroup_action(Signal<std::vector<NavRow<K>>>,         \
                                                                              NavRegroupDrag<K>);                      \
    template std::function<bool(std::uint64_t, std::uint64_t)> regroup_refused(                                       \
        Signal<std::vector<NavRow<K>>>, std::shared_ptr<const NavMobilityFn<K>>);

// The templates are defined in this source file, so other files can link only against these two
// key types. A template added for use elsewhere needs a line in the macro.
KUV_NAV_DRAG_INSTANTIATE(std::string)
KUV_NAV_DRAG_INSTANTIATE(std::optional<std::string>)
#undef KUV_NAV_DRAG_INSTANTIATE

} // namespace kuv::nav_sidebar
