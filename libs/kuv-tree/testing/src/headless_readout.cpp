// What the headless tree's controls show, kept the way the GTK renderer
// keeps it in their widgets, so that a check reading a widget back answers
// here as it answers on GTK: a label's text, a button's title, a text
// field's or area's text, a list row's texts and check mark, a switch's on
// state, a slider's value in its range, a picker's options, choice and
// chosen label,
// whether the control is enabled, whether a field hides its text, the
// share of a split's first pane, a navigation stack's pages, whether a
// navigation menu shows itself open, whether an inspector shows its pane,
// a list's or outline's rows and selection, whether a cover is shown over
// the window, and the platform style a container or cover is drawn in.
#include <kuv/base/overloaded.hpp>
#include <kuv/core/event.hpp>
#include <kuv/core/pump.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/spec/builtin_update.hpp>
#include <kuv/spec/container_props.hpp>
#include <kuv/spec/cover_props.hpp>
#include <kuv/spec/list_props.hpp>
#include <kuv/spec/navigation_props.hpp>
#include <kuv/tree/testing/headless_tree.hpp>

#include <algorithm>
#include <cmath>
#include <functional>

namespace kuv::testing {
namespace {

using ShownControl = HeadlessTree::ShownControl;

// A drop-down always has a choice while it has options; a group of buttons
// built without one has none.
void keep_choice_in(ShownChoice& choice, bool drop_down) {
    if (choice.options == 0) choice.selected.reset();
    else if (choice.selected) choice.selected = std::min(*choice.selected, choice.options - 1);
    else if (drop_down) choice.selected = 0;
}

// New options leave every picker that has some with a choice: the one it
// had, the last one when that is gone, else the first.
void keep_choice_after_new_options(ShownChoice& choice) {
    if (choice.options == 0) choice.selected.reset();
    else choice.selected = std::min(choice.selected.value_or(0), choice.options - 1);
}

// An index past the options changes nothing.
void show_selected(ShownChoice& choice, std::uint64_t index) {
    if (index < choice.options) choice.selected = index;
}

void show_picker_update(ShownControl& control, const PickerUpdate& update) {
    ShownChoice& choice = *control.choice;
    if (const auto* options = std::get_if<picker_update::Options>(&update)) {
        choice.options = options->labels.size();
        control.labels = options->labels;
        keep_choice_after_new_options(choice);
    } else if (const auto* select = std::get_if<picker_update::Select>(&update)) {
        show_selected(choice, select->index);
    } else {
        control.enabled = std::get<picker_update::Enabled>(update).enabled;
    }
}

void show_slider_update(ShownControl& control, const SliderUpdate& update) {
    const SliderShape& range = *control.slider;
    if (const auto* position = std::get_if<slider_update::Position>(&update)) {
        if (const auto moved = slider_move(range, control.number.value_or(range.min), position->value))
            control.number = *moved;
    } else {
        control.enabled = range.usable && std::get<slider_update::Enabled>(update).enabled;
    }
}

// A button that shows only its icon keeps its title as a tooltip.
bool shows_title(const ButtonIcon& icon, bool icon_only) {
    return !icon_only || std::holds_alternative<std::monostate>(icon);
}

// As a progress bar holds its fraction.
double shown_fraction(double value) { return std::clamp(value, 0.0, 1.0); }

bool is_drop_down(const AnyValue& props) {
    const auto* picker = props.get<PickerProps>();
    return picker && picker->style == PickerStyle::DropDown;
}

// A navigation menu shows a row per item and selects the row named, none
// when the index is past its rows, as its list box selects.
ShownChoice menu_rows(std::size_t rows, std::optional<std::uint32_t> selected) {
    ShownChoice shown{rows, std::nullopt};
    if (selected) show_selected(shown, *selected);
    return shown;
}

void show_menu_update(ShownChoice& rows, const NavMenuUpdate& update) {
    if (const auto* items = std::get_if<nav_menu_update::Items>(&update)) rows = menu_rows(items->items.size(), items->selected);
    else if (const auto* select = std::get_if<nav_menu_update::Select>(&update)) rows = menu_rows(rows.options, select->index);
}

// A standard list row shows its texts that are not empty, joined as its
// accessible label, and its check mark.
void show_list_item(HeadlessTree::Node& node, const ListItemProps& item) {
    node.text = joined_row_texts({item.title, item.subtitle, item.value});
    node.control = ShownControl{.titled = true, .checked = item.checked};
}

// The platform style GTK draws a container's named surface in: a card, or
// the window's background; none for one drawn from its style fields.
std::optional<ShownSurface> named_surface(const ContainerProps& style) {
    if (style.surface == surface_kind::card) return ShownSurface::Card;
    if (style.surface == surface_kind::window_background) return ShownSurface::WindowBackground;
    return std::nullopt;
}

} // namespace

HeadlessTree::Node* HeadlessTree::shown_by(NodeId node_id) {
    const auto host = m_nodes.native_host(node_id);
    return host ? live(*host) : nullptr;
}

void HeadlessTree::show_props(Node& node) {
    if (const auto* label = node.props.get<LabelProps>(); label && node.kind == "kuv.label") {
        node.text = label->text;
    } else if (const auto* button = node.props.get<ButtonProps>(); button && node.kind == "kuv.button") {
        node.text = button->title;
        node.control = ShownControl{.titled = shows_title(button->icon, button->icon_only), .enabled = button->enabled};
    } else if (const auto* field = node.props.get<TextFieldProps>(); field && node.kind == "kuv.text_field") {
        node.control = ShownControl{.shows_text = true, .enabled = field->enabled};
        node.text = field->text;
    } else if (const auto* area = node.props.get<TextAreaProps>(); area && node.kind == "kuv.text_area") {
        node.control = ShownControl{.shows_text = true};
        node.text = area->text;
    } else if (const auto* toggle = node.props.get<ToggleProps>(); toggle && node.kind == "kuv.toggle") {
        node.control = ShownControl{.checked = toggle->value, .enabled = toggle->enabled};
    } else if (const auto* slider = node.props.get<SliderProps>(); slider && node.kind == "kuv.slider") {
        const SliderShape shape = slider_shape(*slider);
        node.control = ShownControl{.number = shape.value, .slider = shape, .enabled = shape.enabled};
    } else if (const auto* progress = node.props.get<ProgressProps>(); progress && node.kind == "kuv.progress") {
        // A bar shows its fraction; the activity indicator shows none.
        if (progress->has_value) node.control = ShownControl{.number = shown_fraction(progress->value)};
    } else if (const auto* picker = node.props.get<PickerProps>(); picker && node.kind == "kuv.picker") {
        ShownChoice choice{picker->labels.size(), std::nullopt};
        show_selected(choice, picker->selected);
        keep_choice_in(choice, is_drop_down(node.props));
        node.control = ShownControl{.choice = choice, .labels = picker->labels, .enabled = picker->enabled};
    } else if (const auto* style = node.props.get<ContainerProps>(); style && node.kind == "kuv.container") {
        node.surface = named_surface(*style);
    } else if (node.props.get<CoverProps>() && node.kind == "kuv.cover") {
        // A window's cover is over the window only while it is presented.
        node.visible = false;
    } else if (const auto* split = node.props.get<SplitProps>(); split && node.kind == "kuv.split") {
        node.control = ShownControl{.number = held_split_fraction(split->fraction)};
    } else if (const auto* inspector = node.props.get<InspectorProps>(); inspector && node.kind == "kuv.inspector") {
        node.inspector_hidden = !inspector->shown;
    } else if (const auto* nav = node.props.get<NavProps>(); nav && node.kind == "kuv.nav" && nav->style == NavStyle::stack) {
        node.stack = StackPages{};
    } else if (nav && node.kind == "kuv.nav" && nav->style == NavStyle::split && !nav->tabs) {
        node.split = SplitView{.content_shown = nav->list_column_width && nav->list_column_shown};
    } else if (const auto* menu = node.props.get<NavMenuProps>(); menu && node.kind == "kuv.nav_menu") {
        node.control = ShownControl{.choice = menu_rows(menu->items.size(), menu->selected)};
    } else if (const auto* item = node.props.get<ListItemProps>(); item && node.kind == "kuv.list_item") {
        show_list_item(node, *item);
    }
}

namespace {

// A cover shown without a backdrop of its own is as opaque as the window.
void show_cover(HeadlessTree::Node& cover, const std::optional<Color>& backdrop) {
    cover.visible = true;
    cover.surface = backdrop ? std::nullopt : std::optional(ShownSurface::WindowBackground);
}

// The cover piece's node: shown over the window until hidden; under the
// input shield its content takes no input.
void show_cover_update(HeadlessTree::Node& cover, const CoverUpdate& update) {
    std::visit(Overloaded{
                   [&](const cover_update::Show& show) {
                       show_cover(cover, show.backdrop);
                       cover.sensitive = !show.shield;
                   },
                   [&](const cover_update::Shield& shield) { cover.sensitive = !shield.on; },
                   [&](const cover_update::Hide&) { cover.visible = false; },
               },
               update);
}

// How an update that shows a cover has it lie over the window; none for
// one that does not show it.
std::optional<CoverForm> shown_cover_form(const HeadlessTree::Node& cover, const BuiltinUpdate& update) {
    const auto* props = cover.props.get<CoverProps>();
    const CoverProps asked = props ? *props : CoverProps{};
    if (const auto* presentation = std::get_if<CoverPresentation>(&update))
        return presentation->shown ? std::optional(shown_form(asked, presentation->fallback)) : std::nullopt;
    const auto* change = std::get_if<CoverUpdate>(&update);
    if (change && std::holds_alternative<cover_update::Show>(*change)) return shown_form(asked, false);
    return std::nullopt;
}

// GTK ends a cover's dismissal with each hide.
bool hides_cover(const BuiltinUpdate& update) {
    if (const auto* presentation = std::get_if<CoverPresentation>(&update)) return !presentation->shown;
    const auto* change = std::get_if<CoverUpdate>(&update);
    return change && std::holds_alternative<cover_update::Hide>(*change);
}

// A built-in update shown on the node whose widget shows it, as the GTK
// renderer shows it: each only on a widget of the kind it is for. One
// handler per update, so an update this tree does not show fails to compile.
void show_builtin_update(HeadlessTree::Node& shown, const BuiltinUpdate& update) {
    const auto control_of = [&](std::string_view kind) {
        return shown.kind == kind && shown.control ? &*shown.control : nullptr;
    };
    std::visit(
        Overloaded{
            [&](const LabelUpdate& label) {
                if (shown.kind != "kuv.label") return;
                if (const auto* plain = std::get_if<label_update::Text>(&label)) shown.text = plain->text;
                if (const auto* styled = std::get_if<label_update::Styled>(&label)) shown.text = styled->text;
            },
            [&](const ButtonUpdate& button) {
                ShownControl* control = control_of("kuv.button");
                if (shown.kind != "kuv.button") return;
                if (const auto* title = std::get_if<button_update::Title>(&button)) shown.text = title->title;
                if (const auto* both = std::get_if<button_update::TitleAndIcon>(&button)) {
                    shown.text = both->title;
                    if (control) control->titled = shows_title(both->icon, both->icon_only);
                }
                if (const auto* enabled = std::get_if<button_update::Enabled>(&button); enabled && control)
                    control->enabled = enabled->enabled;
            },
            [&](const TextFieldUpdate& field) {
                ShownControl* control = control_of("kuv.text_field");
                if (!control) return;
                // An echo is the field's own text coming back: it shows it already.
                if (const auto* contents = std::get_if<text_field_update::Contents>(&field); contents && !contents->echo)
                    shown.text = contents->text;
                else if (const auto* enabled = std::get_if<text_field_update::Enabled>(&field))
                    control->enabled = enabled->enabled;
            },
            [&](const TextAreaUpdate& area) {
                const auto* text = std::get_if<text_area_update::Text>(&area);
                if (control_of("kuv.text_area") && text) shown.text = text->text;
            },
            [&](const ToggleUpdate& toggle) {
                ShownControl* control = control_of("kuv.toggle");
                if (!control) return;
                if (const auto* checked = std::get_if<toggle_update::Checked>(&toggle)) control->checked = checked->on;
                else control->enabled = std::get<toggle_update::Enabled>(toggle).enabled;
            },
            [&](const SliderUpdate& slider) {
                if (ShownControl* control = control_of("kuv.slider")) show_slider_update(*control, slider);
            },
            [&](const PickerUpdate& picker) {
                if (ShownControl* control = control_of("kuv.picker"))
                    show_picker_update(*control, picker);
            },
            [&](const ProgressUpdate& progress) {
                const auto* fraction = std::get_if<progress_update::Fraction>(&progress);
                ShownControl* control = control_of("kuv.progress");
                if (control && control->number && fraction) control->number = shown_fraction(fraction->value);
            },
            // Nothing a readout reads: how the widget is drawn, where a
            // viewport stands, what an arrangement shows.
            [](const DestructiveStyle&) {},
            [](const ImageUpdate&) {},
            [](const Fill&) {},
            [&](const ContainerProps& style) {
                if (shown.kind == "kuv.container") shown.surface = named_surface(style);
            },
            [](const ScrollValueUpdate&) {},
            [&](const NavCommand& command) {
                if (shown.stack) shown.stack->show(command);
                const auto* column = std::get_if<nav_command::ShowContentList>(&command);
                if (shown.split && column) shown.split->content_shown = column->shown;
            },
            [&](const NavPageTitle& title) {
                if (auto* page = shown.props.get<NavPageProps>(); page && shown.kind == "kuv.nav_page")
                    page->title = title.title;
            },
            [&](const NavMenuUpdate& menu) {
                if (ShownControl* control = control_of("kuv.nav_menu")) show_menu_update(*control->choice, menu);
            },
            // The menu shows itself open or closed once it is told either.
            [&](const NavMenuToggled& toggled) {
                if (ShownControl* control = control_of("kuv.nav_menu")) control->checked = toggled.on;
            },
            [&](const SplitUpdate& split) {
                const auto* share = std::get_if<split_update::Fraction>(&split);
                if (ShownControl* control = control_of("kuv.split"); control && share)
                    control->number = held_split_fraction(share->fraction);
            },
            // Typed in by automation: shown as the user's edit of the whole text.
            [&](const TextFieldText& typed) {
                if (shown.kind == "kuv.text_field") shown.text = typed.text;
            },
            [&](const TextAreaText& typed) {
                if (shown.kind == "kuv.text_area") shown.text = typed.text;
            },
            [&](const InspectorUpdate& inspector) {
                if (shown.kind == "kuv.inspector") shown.inspector_hidden = !std::get<inspector_update::Shown>(inspector).shown;
            },
            [&](const CoverPresentation& presentation) {
                if (shown.kind != "kuv.cover") return;
                if (presentation.shown) show_cover(shown, std::nullopt);
                else shown.visible = false;
            },
            [&](const CoverUpdate& cover) {
                if (shown.kind == "kuv.cover") show_cover_update(shown, cover);
            },
            [&](const ListItemProps& item) {
                if (shown.kind == "kuv.list_item") show_list_item(shown, item);
            },
        },
        update);
}

} // namespace

void HeadlessTree::show_update(NodeId node_id, const BuiltinUpdate& update) {
    Node* shown = shown_by(node_id);
    if (!shown) return;
    show_builtin_update(*shown, update);
    const auto* command = std::get_if<NavCommand>(&update);
    if (const auto* title = command ? std::get_if<nav_command::SetTitle>(command) : nullptr; title && shown->stack)
        title_top_page(*shown->stack, *title);
    // As on the desktop: a widget's own wish to be enabled does not
    // outvote a disabled ancestor.
    if (const auto host = m_nodes.native_host(node_id); host && m_nodes.is_disabled(*host) && shown->control)
        shown->control->enabled = false;
    // A column shown or hidden changes what the host needs, so it folds again at its width.
    if (shown->split && shown->frame) {
        fold_split(*shown, shown->frame->width);
        size_split_pages(*shown);
    }
    const bool ends_at_once = m_record->cover_dismissal == CoverDismissal::AtOnce;
    if (shown->kind == "kuv.cover" && hides_cover(update) && ends_at_once) post_event(node_id, ev::CoverDismissed{});
    if (const auto form = shown->kind == "kuv.cover" ? shown_cover_form(*shown, update) : std::nullopt)
        report_cover_size(node_id, *form);
}

// As GTK tells a cover it shows: the window's width and the height of the
// band the cover lies over.
void HeadlessTree::report_cover_size(NodeId cover, CoverForm form) {
    const Node* window = m_nodes.windows().empty() ? nullptr : live(m_nodes.windows().front());
    if (!window || !window->frame) return;
    post_event(cover, ev::Resized{window->frame->width, cover_band(form, window->frame->height).height});
}

void HeadlessTree::drag_split_divider(NodeId split, double fraction) {
    Node* shown = shown_by(split);
    if (!shown || shown->kind != "kuv.split" || !shown->control) return;
    shown->control->number = held_split_fraction(fraction);
    inject(split, ev::ValueChanged{*shown->control->number});
}

void HeadlessTree::show_enabled(NodeId node_id, bool enabled) {
    Node* shown = shown_by(node_id);
    if (!shown) return;
    if (!shown->control) {
        shown->sensitive = enabled;
        return;
    }
    // A slider over no range stays insensitive, as its scale does.
    ShownControl& control = *shown->control;
    control.enabled = enabled && (!control.slider || control.slider->usable);
}

// As the renderer sets a control's value: a switch is on for any value but
// 0, a scale is held in its range.
void HeadlessTree::show_input_value(Node& node, double value) {
    if (!node.control) return;
    ShownControl& control = *node.control;
    if (control.checked) control.checked = value != 0;
    else if (control.slider && !std::isnan(value)) control.number = std::clamp(value, control.slider->min, control.slider->max);
}

void HeadlessTree::show_entry_options(NodeId node_id, const AnyValue& entry_options) {
    Node* shown = shown_by(node_id);
    const auto* traits = entry_options.get<TextInputTraits>();
    if (shown && shown->control && shown->control->shows_text && traits) shown->control->secure = traits->secure;
}

// A pane in the inspector's side of an inspector that hides it: the
// second pane, or by position every pane after the first.
bool HeadlessTree::in_hidden_inspector(NodeId node_id, const Node& node) {
    const Node* inspector = node.parent ? live(*node.parent) : nullptr;
    if (!inspector || !inspector->inspector_hidden || node.kind != "kuv.inspector_pane") return false;
    const auto* pane = node.props.get<InspectorPaneProps>();
    const PaneSide side = pane ? pane->side : PaneSide::First;
    if (side == PaneSide::ByPosition) return inspector->children.empty() || inspector->children.front() != node_id;
    return side == PaneSide::Second;
}

// The node whose widget holds this one's: its parent, or for a cell of a
// list or outline, the list or outline that shows it.
std::optional<NodeId> HeadlessTree::holder_of(NodeId node_id, const Node& node) const {
    if (node.parent) return node.parent;
    for (const HeldCell& held : held_cells())
        if (held.cell == node_id) return held.holder;
    return std::nullopt;
}

// As GTK maps a widget: it and every widget above it visible, up to a window.
bool HeadlessTree::shown_in_window(NodeId node_id) {
    std::optional<NodeId> at = node_id;
    NodeId top = node_id;
    for (const Node* found = live(node_id); found; found = at ? live(*at) : nullptr) {
        if ((found->native && !found->visible) || in_hidden_inspector(*at, *found) || below_top_of_stack(*at, *found) ||
            in_folded_pane(*found))
            return false;
        top = *at;
        at = holder_of(*at, *found);
    }
    return std::ranges::find(m_nodes.windows(), top) != m_nodes.windows().end();
}

// As GTK makes a widget sensitive: it and every widget above it.
bool HeadlessTree::sensitive_in_window(NodeId node_id) {
    std::optional<NodeId> at = node_id;
    for (const Node* found = live(node_id); found; found = at ? live(*at) : nullptr) {
        const bool own = found->control ? found->control->enabled : found->sensitive;
        if (found->native && !own) return false;
        at = holder_of(*at, *found);
    }
    return true;
}

// The texts of the labels a cell holds, depth first, joined by ", ".
std::string HeadlessTree::cell_texts(NodeId cell) {
    std::string joined;
    const std::function<void(NodeId)> collect = [&](NodeId at) {
        const Node* found = live(at);
        if (!found) return;
        if (found->kind == "kuv.label" && !found->text.empty()) {
            if (!joined.empty()) joined += ", ";
            joined += found->text;
        }
        for (const NodeId child : found->children) collect(child);
    };
    collect(cell);
    return joined;
}

// A list shows a row per entry and the cells it built for them; an
// outline its top rows and the children of each expanded one.
void HeadlessTree::read_rows(NodeId node_id, NativeReadout& readout) {
    if (ListSim* list = list_sim(node_id)) {
        const std::uint64_t count = list->shown.size();
        readout.choice = ShownChoice{count, std::nullopt};
        if (!list->selected.empty() && list->selected.front() < count) readout.choice->selected = list->selected.front();
        readout.rows.emplace();
        for (std::uint64_t position = 0; position < count; ++position) {
            const auto cell = list->cells.find(list->config.entry_key(position));
            if (cell != list->cells.end() && cell->second.live) readout.rows->push_back({cell_texts(cell->second.node)});
        }
    } else if (OutlineSim* outline = outline_sim(node_id)) {
        const std::vector<RowId> shown = visible_outline_rows(node_id);
        readout.choice = ShownChoice{shown.size(), std::nullopt};
        readout.rows.emplace();
        for (std::uint64_t position = 0; position < shown.size(); ++position) {
            if (!readout.choice->selected && std::ranges::find(outline->selected, shown[position]) != outline->selected.end())
                readout.choice->selected = position;
            if (const auto cell = outline->cells.find(shown[position]); cell != outline->cells.end())
                readout.rows->push_back({cell_texts(cell->second.node), outline->expanded.contains(shown[position])});
        }
    }
}

// A node with a widget of its own answers; a label its text, a control
// what it shows.
AnyValue HeadlessTree::read_native_value(NodeId node_id) {
    note("read_native_value");
    const Node* found = live(node_id);
    if (!found || !found->native) return {};
    NativeReadout readout;
    readout.visible = shown_in_window(node_id);
    readout.enabled = sensitive_in_window(node_id);
    if (found->kind == "kuv.label") readout.text = found->text;
    if (found->control) {
        const ShownControl& control = *found->control;
        // A secure field shows dots, not its text.
        if ((control.shows_text && !control.secure) || control.titled) readout.text = found->text;
        readout.secure = control.secure;
        readout.checked = control.checked;
        readout.number = control.number;
        readout.choice = control.choice;
        if (control.choice && control.choice->selected && *control.choice->selected < control.labels.size())
            readout.text = control.labels[*control.choice->selected];
    }
    if (const auto& stack = found->stack) {
        const std::size_t pages = stack->pages.size();
        readout.choice = ShownChoice{pages, pages ? std::optional<std::uint64_t>(pages - 1) : std::nullopt};
        readout.text = shown_stack_title(*stack);
    }
    if (found->kind == "kuv.inspector") readout.checked = !found->inspector_hidden;
    readout.surface = found->surface;
    read_rows(node_id, readout);
    return AnyValue::make<NativeReadout>(std::move(readout));
}

// A widget's bounds are its node's frame while its window shows it.
std::optional<DisplayedState> HeadlessTree::presentation_state(NodeId node_id) {
    note("presentation_state");
    return m_nodes.presentation_state(node_id, [&](NodeId drawn) {
        const Node& node = *live(drawn);
        return WidgetPresentation{.opacity = node.opacity,
                                  .bounds = shown_in_window(drawn) ? node.frame : std::nullopt,
                                  .translation = node.translation};
    });
}

std::vector<AuditRecord> HeadlessTree::snapshot_elements() {
    note("snapshot_elements");
    return m_nodes.snapshot_elements([&](NodeId node) { return read_native_value(node); });
}

std::optional<AuditState> HeadlessTree::accessibility_state(NodeId node_id) {
    note("accessibility_state");
    return m_nodes.accessibility_state(node_id);
}

} // namespace kuv::testing
