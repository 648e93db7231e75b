// The keys a list or outline takes while it has the keyboard, as GTK's list
// view and its rows bind them: the arrows, Home and End move the keyboard
// from row to row and select the row they reach (with Control they only
// move it); space selects the keyboard's row (in a list it never takes the
// selection away, in an outline it takes it off the row that has it); Enter
// activates it. In an outline, plus and asterisk (or
// Shift with Right) open the row, minus and slash (or Shift with Left)
// close it; Right and Left alone do nothing.
#include <kuv/core/event.hpp>
#include <kuv/spec/list_props.hpp>
#include <kuv/tree/testing/headless_tree.hpp>

#include <algorithm>

namespace kuv::testing {
namespace {

enum class RowKey : std::uint8_t { None, Previous, Next, First, Last, Select, Activate, Open, Close };

RowKey row_key_of(const KeyEvent& press) {
    const bool shift = (press.modifiers & KeyEvent::shift) != 0;
    switch (press.key.kind()) {
    case Key::Kind::ArrowUp: return RowKey::Previous;
    case Key::Kind::ArrowDown: return RowKey::Next;
    case Key::Kind::Home: return RowKey::First;
    case Key::Kind::End: return RowKey::Last;
    case Key::Kind::Enter: return RowKey::Activate;
    case Key::Kind::ArrowRight: return shift ? RowKey::Open : RowKey::None;
    case Key::Kind::ArrowLeft: return shift ? RowKey::Close : RowKey::None;
    case Key::Kind::Char:
        switch (press.key.value()) {
        case U' ': return RowKey::Select;
        case U'+':
        case U'*': return RowKey::Open;
        case U'-':
        case U'/': return RowKey::Close;
        default: return RowKey::None;
        }
    default: return RowKey::None;
    }
}

bool moves(RowKey key) {
    return key == RowKey::Previous || key == RowKey::Next || key == RowKey::First || key == RowKey::Last;
}

// Where a move takes the keyboard among `count` rows; from none, a step
// lands on the first row.
std::uint64_t moved_to(std::optional<std::uint64_t> from, std::uint64_t count, RowKey key) {
    switch (key) {
    case RowKey::First: return 0;
    case RowKey::Last: return count - 1;
    case RowKey::Previous: return from ? (*from == 0 ? 0 : *from - 1) : 0;
    case RowKey::Next: return from ? std::min(*from + 1, count - 1) : 0;
    default: return from.value_or(0);
    }
}

// With Control an arrow moves the keyboard and leaves the selection.
bool selects_on_move(const KeyEvent& press) { return (press.modifiers & KeyEvent::control) == 0; }

} // namespace

void HeadlessTree::keyboard_to_selected_row(NodeId node) {
    if (ListSim* list = list_sim(node); list && !list->selected.empty()) {
        list->keyboard_row = list->selected.front();
    } else if (OutlineSim* outline = outline_sim(node); outline && !outline->selected.empty()) {
        const std::vector<RowId> shown = visible_outline_rows(node);
        if (std::ranges::find(shown, outline->selected.front()) != shown.end()) outline->keyboard_row = outline->selected.front();
    }
}

void HeadlessTree::press_row_key(NodeId node, const KeyEvent& press) {
    note("press_row_key");
    if (ListSim* list = list_sim(node)) press_list_key(node, *list, press);
    else if (OutlineSim* outline = outline_sim(node)) press_outline_key(node, *outline, press);
}

void HeadlessTree::press_list_key(NodeId list, ListSim& sim, const KeyEvent& press) {
    const std::uint64_t count = sim.shown.size();
    const RowKey key = row_key_of(press);
    if (count == 0 || key == RowKey::None) return;
    const Node* found = live(list);
    const auto* props = found ? found->props.get<ListProps>() : nullptr;
    const bool selectable = props && props->selectable;
    sim.keyboard_row = std::min(sim.keyboard_row, count - 1);
    if (moves(key)) sim.keyboard_row = moved_to(sim.keyboard_row, count, key);
    if (key == RowKey::Activate) {
        inject(list, ev::RowActivated{sim.keyboard_row});
        return;
    }
    if (!selectable) return;
    const bool on_selected = !sim.selected.empty() && sim.selected.front() == sim.keyboard_row;
    if ((key == RowKey::Select || (moves(key) && selects_on_move(press))) && !on_selected) {
        // The native selection reports only a change.
        select_list_row_by_user(list, sim.keyboard_row);
    }
}

void HeadlessTree::press_outline_key(NodeId outline, OutlineSim& sim, const KeyEvent& press) {
    const std::vector<RowId> shown = visible_outline_rows(outline);
    const RowKey key = row_key_of(press);
    if (shown.empty() || key == RowKey::None) return;
    std::optional<std::uint64_t> at;
    if (sim.keyboard_row) {
        const auto found = std::ranges::find(shown, *sim.keyboard_row);
        if (found != shown.end()) at = static_cast<std::uint64_t>(found - shown.begin());
    }
    if (moves(key)) {
        at = moved_to(at, shown.size(), key);
        sim.keyboard_row = shown[*at];
        if (selects_on_move(press) && (sim.selected.empty() || sim.selected.front() != *sim.keyboard_row))
            select_outline_row_by_user(outline, *sim.keyboard_row);
        return;
    }
    if (!at) return;
    const RowId row = *sim.keyboard_row;
    switch (key) {
    case RowKey::Activate: inject(outline, ev::RowActivated{*at}); break;
    case RowKey::Select:
        if (std::ranges::find(sim.selected, row) == sim.selected.end()) {
            select_outline_row_by_user(outline, row);
        } else {
            sim.selected.clear();
            inject(outline, ev::SelectionChanged{});
        }
        break;
    case RowKey::Open:
    case RowKey::Close: {
        const bool open = key == RowKey::Open;
        // A row without children has nothing to open.
        if (sim.config.child_count(row) > 0 && sim.expanded.contains(row) != open) expand_outline_row_by_user(outline, row, open);
        break;
    }
    default: break;
    }
}

} // namespace kuv::testing
