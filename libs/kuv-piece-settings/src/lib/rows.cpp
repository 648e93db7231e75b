/*
 * Builds the piece for a settings row. row_piece is the way in: a row without an icon is offered
 * to native_row first, and kind_piece builds it when nothing comes back. kind_piece visits the
 * row's kind and calls the matching row function, which sets a control from the detail namespace
 * beside the title, usually through title_column and value_row. Handlers and conditions capture
 * copies of the title, the values and the kind, not references to the row, so they don't depend on
 * the SettingsRow staying alive.
 */
#include "row_controls.hpp"

#include <kuv/piece-settings/native_rows.hpp>
#include <kuv/piece-settings/rows.hpp>

#include <kuv/base/overloaded.hpp>
#include <kuv/core/task.hpp>
#include <kuv/pieces/behaviours.hpp>
#include <kuv/pieces/button.hpp>
#include <kuv/pieces/confirm_dialog.hpp>
#include <kuv/pieces/container.hpp>
#include <kuv/pieces/decoration.hpp>
#include <kuv/pieces/dynamic.hpp>
#include <kuv/pieces/identifiers.hpp>
#include <kuv/pieces/image.hpp>
#include <kuv/pieces/inputs.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/pieces/picker.hpp>
#include <kuv/pieces/progress.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace kuv::settings {

namespace detail {

// A row without an enabled condition counts as enabled.
Flag row_enabled(const SettingsRow& row) { return row.enabled.value_or(Flag(true)); }

AnyPieceBox toggle_control(const SettingsRow& row, const row_kind::Toggle& kind) {
    return with_row_id(row, toggle(Binding<bool>::of(kind.value), row_enabled(row)));
}

// The selection is a position in the labels: with labels A, B, C a selected value of 2 means C.
// Reordering the labels therefore changes what an existing value stands for.
AnyPieceBox picker_control(const SettingsRow& row, const row_kind::Picker& kind) {
    std::vector<PickerOption<std::uint64_t>> options;
    for (std::uint64_t index = 0; index < kind.labels.size(); ++index) options.push_back({index, kind.labels[index]});
    return with_row_id(row, picker<std::uint64_t>(std::move(options), Binding<std::uint64_t>::of(kind.selected),
                                                   kind.segmented ? PickerStyle::Segmented : PickerStyle::DropDown,
                                                   row_enabled(row)));
}

AnyPieceBox slider_control(const SettingsRow& row, const row_kind::Slider& kind, double slider_width) {
    AnyPieceBox control = with_row_id(
        row, slider(Binding<double>::of(kind.value), kind.min, kind.max, kind.step, row_enabled(row)) | width(slider_width));
    if (!kind.format) return control;
    // The value is read inside the closure, so the text follows the slider. The fixed width keeps
    // a longer or shorter text from moving the slider beside it.
    auto shown = label([format = kind.format, value = kind.value] { return (*format)(value.get()); }) | width(52.0);
    // The row's own identifier already sits on the slider, so the label gets one keyed by it.
    AnyPieceBox value_label =
        row.id ? erase(std::move(shown) | id(keyed_element_id("pref_value", *row.id))) : erase(std::move(shown));
    return erase(kuv::row(group(std::move(control), std::move(value_label)), 8.0));
}

AnyPieceBox stepper_control(const SettingsRow& row, const row_kind::Stepper& kind) {
    const Flag enabled = row_enabled(row);
    // This copies the kind, so the closures below capture their own value handle and bounds.
    const auto [value, min, max, step] = kind;
    // A NaN bound never wins: max and min keep their first argument then.
    auto decrement = button(std::string("\u2212"), [=] { value.set(std::max(value.get_untracked() - step, min)); },
                            [=] { return enabled.get() && value.get() > min; });
    // The step is cut off at the bound: with value 9, step 2 and max 10 the press sets 10, and the
    // button is then disabled because 10 < 10 fails. A decrement from there gives 8, not the 9 it
    // started from.
    auto increment = button(std::string("+"), [=] { value.set(std::min(value.get_untracked() + step, max)); },
                            [=] { return enabled.get() && value.get() < max; });
    // Only the whole part is shown: 2.7 reads "2", though the value itself keeps its fraction.
    auto shown = label([value] { return std::to_string(stepper_integer(value.get())); });
    PieceGroup parts;
    // The row's identifier goes on the value label, not on the line as a whole, and the buttons
    // get keys derived from it.
    if (row.id) {
        parts = group(std::move(decrement) | id(keyed_element_id("pref_decrement", *row.id)),
                      std::move(shown) | id(*row.id),
                      std::move(increment) | id(keyed_element_id("pref_increment", *row.id)));
    } else {
        parts = group(std::move(decrement), std::move(shown), std::move(increment));
    }
    return erase(kuv::row(std::move(parts), 8.0));
}

// Returned as a TextField, not erased and without the row's identifier, so that the caller can
// still add modifiers; text_field_row adds the identifier itself.
TextField text_field_control(const SettingsRow& row, const row_kind::TextField& kind) {
    auto field = TextField::of(kind.value).secure(kind.secure).enabled(row_enabled(row));
    if (kind.placeholder) field = std::move(field).placeholder(*kind.placeholder);
    return field;
}

// The condition is read within the closure, so the indicator comes and goes with it after the
// piece is built.
AnyPieceBox busy_indicator(Flag busy) {
    return erase(dynamic([busy] { return busy.get(); }, [] { return erase(activity_indicator()); }));
}

AnyPieceBox action_control(const SettingsRow& row, const row_kind::Action& kind, bool styled) {
    const Flag enabled = row_enabled(row);
    const Condition busy = kind.busy;
    // Without a busy condition the button depends on the row's enabled flag alone; with one, it is
    // disabled while the action is reported busy.
    auto pressed = button(row.title)
                       .action([title = row.title, kind] { press_action(title, kind); })
                       .enabled([enabled, busy] { return enabled.get() && !(busy && busy->get()); });
    AnyPieceBox control = styled && kind.destructive ? with_row_id(row, std::move(pressed) | destructive())
                                                     : with_row_id(row, std::move(pressed));
    // The identifier was put on the button above, so it stays there when the indicator is placed
    // in front.
    if (!busy) return control;
    return erase(kuv::row(group(busy_indicator(*busy), std::move(control)), 8.0));
}

void press_action(const Text& title, const row_kind::Action& kind) {
    if (!kind.confirm_message) {
        (*kind.action)();
        return;
    }
    // The title is read untracked, as this runs from a press and only needs the text of that
    // moment.
    ConfirmDialog dialog = ConfirmDialog(title.get_untracked()).message(*kind.confirm_message).destructive();
    if (kind.confirm_label) dialog = std::move(dialog).confirm_label_text(*kind.confirm_label);
    // The answer arrives later, so the task owns both the running dialog and a copy of the action.
    // It stays pending until there is an answer, runs the action only when that is true, and
    // finishes either way.
    task::spawn([asking = std::move(dialog).run(), action = kind.action](Context& cx) mutable {
        const std::optional<bool> answer = asking.poll(cx);
        if (!answer) return Poll::Pending;
        if (*answer) (*action)();
        return Poll::Ready;
    });
}

void copy_text(const Text& text) {
    // Does nothing when there are no native parts or they have no copy function.
    if (const NativeParts* parts = native_parts(); parts && parts->copy_text) parts->copy_text(text.get_untracked());
}

AnyPieceBox info_value_label(const SettingsRow& row, const row_kind::Info& kind) {
    auto value = label(kind.text).color(Color::role(PaletteRole::SecondaryText));
    if (!kind.copyable) return with_row_id(row, std::move(value));
    return with_row_id(row, std::move(value) | on_tap([text = kind.text] { copy_text(text); }) | accessibility_button_role());
}

} // namespace detail

namespace {

using namespace detail;

constexpr std::uint8_t body_style = 6;
constexpr std::uint8_t caption_style = 8;

Label secondary(Text text) {
    return label(std::move(text)).font(TextFont::named(caption_style)).color(Color::role(PaletteRole::SecondaryText));
}

AnyPieceBox toggle_row(const SettingsRow& row, const row_kind::Toggle& kind) {
    return value_row(title_column(row), toggle_control(row, kind));
}

AnyPieceBox picker_row(const SettingsRow& row, const row_kind::Picker& kind) {
    return value_row(title_column(row), picker_control(row, kind));
}

AnyPieceBox slider_row(const SettingsRow& row, const row_kind::Slider& kind) {
    return value_row(title_column(row), slider_control(row, kind, 200.0));
}

AnyPieceBox stepper_row(const SettingsRow& row, const row_kind::Stepper& kind) {
    return value_row(title_column(row), stepper_control(row, kind));
}

// The field takes the width left over beside the title, but asks for at least 160. The identifier
// is added last, around these modifiers.
AnyPieceBox text_field_row(const SettingsRow& row, const row_kind::TextField& kind) {
    return value_row(title_column(row),
                     with_row_id(row, text_field_control(row, kind) | fill(FillAxis::Horizontal) | min_width(160.0)));
}

// The button already carries the title, so there is no title column; a subtitle takes that place
// instead.
AnyPieceBox action_row(const SettingsRow& row, const row_kind::Action& kind) {
    AnyPieceBox pressable = action_control(row, kind, false);
    if (!row.subtitle) return pressable;
    return value_row(erase(secondary(*row.subtitle)), std::move(pressable));
}
// As with an action, the title is the control itself and only a subtitle is set beside it.
AnyPieceBox link_row(const SettingsRow& row, const row_kind::Link& kind) {
    AnyPieceBox link_label =
        with_row_id(row, label(row.title).font(TextFont::named(body_style)).link(kind.url) | enabled(row_enabled(row)));
    if (!row.subtitle) return link_label;
    return value_row(erase(secondary(*row.subtitle)), std::move(link_label));
}

// The title is read at the tap and becomes the sub-page's key in open_subpage. Rows whose titles
// read the same therefore share one key, and a title that has changed since gives a new one.
AnyPieceBox subpage_entry_row(const std::shared_ptr<SettingsRegistry>& registry, const SettingsRow& row,
                        const row_kind::Subpage& kind) {
    auto line = kuv::row(group(title_column(row), label(std::string("\u203A"))), 12.0) | fill(FillAxis::Horizontal) |
                on_tap([registry, title = row.title, content = kind.content] {
                    open_subpage(registry, title.get_untracked(), content);
                });
    return with_row_id(row, std::move(line));
}

AnyPieceBox info_row(const SettingsRow& row, const row_kind::Info& kind) {
    auto text = label(kind.text).font(TextFont::named(body_style)).color(Color::role(PaletteRole::SecondaryText));
    // The identifier stays on the text in both forms. Here copying is done by a separate button,
    // unlike info_value_label, where the value itself takes the tap.
    if (!kind.copyable) return value_row(title_column(row), with_row_id(row, std::move(text)));
    auto copy = button(localized(localization::LocalizedText("kuv_copy")), [text = kind.text] { copy_text(text); })
                    .icon(ButtonIcon{Symbol::Copy})
                    .icon_only()
                    .style(ButtonAppearance::Plain);
    return value_row(title_column(row), erase(kuv::row(group(with_row_id(row, std::move(text)), std::move(copy)), 4.0)));
}

// Each alternative of the row's kind needs its own case here, or the visit doesn't compile.
// Caption and Custom have no title column: a caption is just its title in the secondary style, and
// custom content is built anew on each call.
AnyPieceBox kind_piece(const std::shared_ptr<SettingsRegistry>& registry, const SettingsRow& row) {
    return std::visit(
        Overloaded{
            [&](const row_kind::Toggle& kind) { return toggle_row(row, kind); },
            [&](const row_kind::Picker& kind) { return picker_row(row, kind); },
            [&](const row_kind::Slider& kind) { return slider_row(row, kind); },
            [&](const row_kind::Stepper& kind) { return stepper_row(row, kind); },
            [&](const row_kind::TextField& kind) { return text_field_row(row, kind); },
            [&](const row_kind::Action& kind) { return action_row(row, kind); },
            [&](const row_kind::Link& kind) { return link_row(row, kind); },
            [&](const row_kind::Subpage& kind) { return subpage_entry_row(registry, row, kind); },
            [&](const row_kind::Info& kind) { return info_row(row, kind); },
            [&](const row_kind::Caption&) { return with_row_id(row, secondary(row.title)); },
            [&](const row_kind::Custom& kind) { return with_row_id(row, modifiable((*kind.content)())); },
        },
        row.kind);
}

AnyPieceBox icon_frame(const ImageSource& picture) {
    return erase(Image(picture) | frame(40.0, 40.0) |
                 decoration(Decoration::rounded(CornerRadius::absolute(9.0))));
}

} // namespace

// Drops the fraction, so 3.9 gives 3 and -3.9 gives -3, and clamps what doesn't fit. Converting a
// NaN or an out-of-range double to an integer is undefined behaviour, so those cases must return
// before the cast.
std::int64_t stepper_integer(double value) {
    if (std::isnan(value)) return 0;
    // 2^63 is exact as a double, while the largest int64, 2^63 - 1, is not. Hence the upper test
    // includes the limit, and the lower one excludes it: -2^63 itself fits and goes through the
    // cast.
    constexpr double limit = 9223372036854775808.0;  // 2^63
    if (value >= limit) return std::numeric_limits<std::int64_t>::max();
    if (value < -limit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

AnyPieceBox title_column(const SettingsRow& row) {
    auto title = label(row.title).font(TextFont::named(body_style));
    if (!row.subtitle) return erase(std::move(title));
    return erase(column(group(std::move(title), secondary(*row.subtitle)), 2.0));
}

// The title is capped at 360 so that a long one can't push the control out of a wide line.
AnyPieceBox value_row(AnyPieceBox title, AnyPieceBox control) {
    return erase(kuv::row(group(modifiable(std::move(title)) | max_width(360.0), std::move(control)), 12.0) |
                 fill(FillAxis::Horizontal));
}

AnyPieceBox row_piece(const std::shared_ptr<SettingsRegistry>& registry, const SettingsRow& row) {
    // Only rows without an icon can become native; an icon always leads to the pieces below.
    if (!row.icon) {
        if (auto native = native_row(registry, row)) return std::move(*native);
        return kind_piece(registry, row);
    }
    // With an icon the whole line is the link, picture and subtitle included. Going through
    // kind_piece would make only the title label pressable.
    if (const auto* link = std::get_if<row_kind::Link>(&row.kind)) {
        auto line = kuv::row(group(icon_frame(*row.icon), title_column(row), label(std::string("\u2197"))), 12.0) |
                    fill(FillAxis::Horizontal) | kuv::link(link->url) | enabled(row_enabled(row));
        return with_row_id(row, std::move(line));
    }
    // kind_piece has already put the row's identifier on its part, so the line around it gets
    // none.
    return erase(kuv::row(group(icon_frame(*row.icon), kind_piece(registry, row)), 12.0) | fill(FillAxis::Horizontal));
}

} // namespace kuv::settings
