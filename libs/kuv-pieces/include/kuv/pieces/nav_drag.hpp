// The rules that allow or refuse dragging a sidebar row.
//
// A reorder moves an item to another row of the flat row list; it never
// crosses a section header or passes a fixed item. A regroup moves an item
// into a section, before a given item or to the section's end. Both are pure
// decisions over row positions; a refusal is a result carrying one of the
// fixed messages below, never an error. What an allowed move changes is the
// user's: the rules only call the user's handlers.
//
//   auto decision = kuv::nav_sidebar::plan_regroup(model, mobility, from, to);
//   if (!decision) report(decision.error());           // "regroup denied: ..."
//   else if (*decision) move_item(**decision);          // a RegroupPlan
//   // else: dropped on its own place, nothing to do
#pragma once

#include <kuv/pieces/nav_rows.hpp>
#include <kuv/reactive/signal.hpp>
#include <kuv/spec/navigation_props.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kuv {

template <NavKey K>
using NavMobilityFn = std::function<NavMobility(const K&)>;
// The moved item's key, then the key of the item at the target row.
template <NavKey K>
using NavReorderHandler = std::function<void(K moved, K target)>;

// Where an allowed regroup puts the item.
template <NavKey K>
struct RegroupPlan {
    K key;
    // The target section's header id; none for the leading section and for a
    // header without id.
    std::optional<std::string> section;
    // The item it lands before; none at the end of the section. (For an
    // optional key, an absent key here differs from an absent `before`.)
    std::optional<K> before;

    friend bool operator==(const RegroupPlan&, const RegroupPlan&) = default;
};

template <NavKey K>
using NavRegroupHandler = std::function<void(RegroupPlan<K>)>;

// The sidebar's drag setting: which rule applies and who applies the move.
template <NavKey K>
struct NavReorderDrag {
    std::shared_ptr<const NavMobilityFn<K>> mobility;
    std::shared_ptr<const NavReorderHandler<K>> handler;
};
template <NavKey K>
struct NavRegroupDrag {
    std::shared_ptr<const NavMobilityFn<K>> mobility;
    std::shared_ptr<const NavRegroupHandler<K>> handler;
};
template <NavKey K>
using NavDragSetting = std::variant<NavReorderDrag<K>, NavRegroupDrag<K>>;

// What the regroup rule sees: one element per item in each list.
template <NavKey K>
struct NavDragModel {
    std::vector<K> keys;
    std::vector<bool> starts_section;
    std::vector<std::optional<std::string>> section_ids;
};

namespace nav_drag_message {
inline constexpr std::string_view reorder_fixed_or_out_of_range =
    "reorder denied: the row is fixed or the target is out of range";
inline constexpr std::string_view reorder_blocked = "reorder denied: a fixed row or a section header is in the way";
inline constexpr std::string_view regroup_header_or_out_of_range =
    "regroup denied: the row is a section header or out of range";
inline constexpr std::string_view regroup_target_out_of_range = "regroup denied: the target is out of range";
inline constexpr std::string_view regroup_above_first_header = "regroup denied: no section above the first header";
inline constexpr std::string_view regroup_fixed_or_out_of_range = "regroup denied: the row is fixed or out of range";
inline constexpr std::string_view regroup_no_section_start = "regroup denied: no section starts at that row";
inline constexpr std::string_view regroup_before_outside_section =
    "regroup denied: the row it lands before is not in that section";
inline constexpr std::string_view regroup_section_fixed = "regroup denied: a fixed row holds that section";
inline constexpr std::string_view regroup_keeps_sorted_order = "regroup denied: the row keeps its section's sorted order";
} // namespace nav_drag_message

// The refusal message, or the row it ended at.
using ReorderDecision = std::expected<std::uint64_t, std::string_view>;
// The refusal message, no change (an empty optional), or a plan.
template <NavKey K>
using RegroupDecision = std::expected<std::optional<RegroupPlan<K>>, std::string_view>;

// The guards a row list asks before it moves a row: the target row, or the
// refusal message.
using NavRowGuard = std::function<std::expected<std::uint64_t, std::string>(std::uint64_t from, std::uint64_t to)>;

namespace nav_sidebar {

template <NavKey K>
NavDragModel<K> drag_model(NavSnapshot<K> snapshot);
template <NavKey K>
NavDragModel<K> drag_model_from_rows(const std::vector<NavRow<K>>& rows);

// Calls `handler` (when the two rows hold different items) before answering
// the target row.
template <NavKey K>
ReorderDecision plan_reorder(std::span<const K> keys, std::span<const std::optional<std::string>> section_titles,
                             const NavMobilityFn<K>& mobility, const NavReorderHandler<K>& handler,
                             std::uint64_t from, std::uint64_t to);

template <NavKey K>
RegroupDecision<K> plan_regroup(const NavDragModel<K>& model, const NavMobilityFn<K>& mobility, std::uint64_t from,
                                std::uint64_t to);

// The regroup rule over item indices: the dragged item, the first item of
// the target section and the item it lands before.
template <NavKey K>
RegroupDecision<K> check_regroup(const NavDragModel<K>& model, const NavMobilityFn<K>& mobility, std::size_t item,
                                 std::size_t section_start, std::optional<std::size_t> before);

// Over a fresh snapshot collected untracked: the list's reorder guard
// (calls the handler when allowed) and regroup guard (hands a plan to the
// handler; no change answers the target row and calls nothing).
template <NavKey K>
NavRowGuard reorder_guard(std::shared_ptr<NavDestinations<K>> destinations, NavReorderDrag<K> drag);
template <NavKey K>
NavRowGuard regroup_guard(std::shared_ptr<NavDestinations<K>> destinations, NavRegroupDrag<K> drag);

// A regroup the toolkit reports by item indices: a plan goes to the
// handler, everything else is dropped.
template <NavKey K>
void apply_regroup_request(NavDestinations<K>& destinations, const NavRegroupDrag<K>& drag, std::size_t item,
                           std::size_t section_start, std::optional<std::size_t> before);

// For each key, whether the drag may take it and whether it keeps its
// section's sorted order (the regroup rule only); empty without a drag.
template <NavKey K>
NavMenuDragFlags drag_flags(const std::optional<NavDragSetting<K>>& drag, std::span<const K> keys);

// Over the current rows (read untracked). The reorder action applies no
// rule: it hands two item rows' keys to the handler. The regroup action
// hands a plan to the handler and drops refusals silently.
template <NavKey K>
std::function<void(std::uint64_t from, std::uint64_t to)> reorder_action(Signal<std::vector<NavRow<K>>> rows,
                                                                        std::shared_ptr<const NavReorderHandler<K>> handler);
template <NavKey K>
std::function<void(std::uint64_t from, std::uint64_t to)> regroup_action(Signal<std::vector<NavRow<K>>> rows,
                                                                        NavRegroupDrag<K> drag);
// Whether the regroup would be refused; calls no handler.
template <NavKey K>
std::function<bool(std::uint64_t from, std::uint64_t to)> regroup_refused(Signal<std::vector<NavRow<K>>> rows,
                                                                         std::shared_ptr<const NavMobilityFn<K>> mobility);

} // namespace nav_sidebar

} // namespace kuv
