// The picker: one value chosen out of a list of options, shown as a
// drop-down list, a segmented row or a group of radio buttons, bound both
// ways. The node shows the option whose value equals the bound value, or the
// first option when none does; a choice of the user writes that option's
// value to the binding. Generic over
// the option value (anything with equality and copy).
//
//   mount_piece(picker<Sort>({{Sort::Title, "Title"}, {Sort::Due, "Due date"}}, Binding<Sort>::of(sort)), row);
//
// Options may come from a closure (a provider) and labels may be computed
// texts: effects send the new labels, and re-select the bound value in them.
// A picker without options is disabled; it is enabled again as soon as its
// options arrive (unless its enabled flag says otherwise).
#pragma once

#include <kuv/core/node_handler.hpp>
#include <kuv/core/node_id.hpp>
#include <kuv/core/piece.hpp>
#include <kuv/pieces/sources.hpp>
#include <kuv/pieces/text.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/tracking.hpp>
#include <kuv/spec/picker_props.hpp>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace kuv {


template <class T>
struct PickerOption {
    T value;
    Text label;
};

// A fixed list, or a closure that provides one (read tracked by the effects).
template <class T>
using OptionSource = Reactive<std::vector<PickerOption<T>>>;


template <class T>
struct PickerSettings {
    OptionSource<T> options;
    Binding<T> selection;
    Flag enabled = true;
    PickerStyle style = PickerStyle::DropDown;
    NodeId mount(NodeId parent) &&;
};

template <class T>
using Picker = Piece<PickerSettings<T>>;

template <class T>
Picker<T> picker(OptionSource<T> options, Binding<T> selection, PickerStyle style = PickerStyle::DropDown,
                 Flag enabled = true) {
    return Picker<T>{{std::move(options), std::move(selection), std::move(enabled), style}};
}

namespace detail {

// Creates the node; the picker's modifiers are sent through `send_picker`,
// which marks layout for new options, and for a new selection of a
// drop-down (its button shows the chosen label).
NodeId create_picker_node(NodeId parent, PickerProps props);
void send_picker(NodeId node, PickerStyle style, PickerUpdate update);

template <class T>
struct ResolvedOptions {
    std::vector<T> values;
    std::vector<std::string> labels;
};

// Reads the provider and the labels tracked.
template <class T>
ResolvedOptions<T> resolve_options(const OptionSource<T>& source) {
    ResolvedOptions<T> resolved;
    for (const PickerOption<T>& option : source.get()) {
        resolved.values.push_back(option.value);
        resolved.labels.push_back(option.label.get());
    }
    return resolved;
}

template <class T>
std::optional<std::uint64_t> index_of(const std::vector<T>& values, const T& value) {
    const auto found = std::find(values.begin(), values.end(), value);
    if (found == values.end()) return std::nullopt;
    return static_cast<std::uint64_t>(found - values.begin());
}

// Shared by the three effects and the write-back handler.
template <class T>
struct PickerState {
    NodeId node;
    PickerSettings<T> settings;
    std::vector<T> values;             // the current options' values
    std::vector<std::string> labels;   // the labels last sent
    bool enabled_sent = false;
    std::optional<std::uint64_t> selected_seen;  // where the bound value was last found

    void send(PickerUpdate update) const { send_picker(node, settings.style, std::move(update)); }
    // A value no option holds shows the first option, as at mount: never
    // the option shown before, which a choice of it could then not write.
    void send_selected() const {
        if (!values.empty()) send(picker_update::Select{selected_seen.value_or(0)});
    }
    void send_enabled(bool enabled) {
        if (enabled == enabled_sent) return;
        enabled_sent = enabled;
        send(picker_update::Enabled{enabled});
    }

    void write_back(const Event& event) const {
        const auto* chosen = event.get<ev::Selected>();
        if (!chosen || chosen->index < 0 || static_cast<std::uint64_t>(chosen->index) >= values.size()) return;
        settings.selection.write(values[static_cast<std::size_t>(chosen->index)]);
    }
};

template <class T>
void follow_enabled(std::shared_ptr<PickerState<T>> state) {
    create_effect([state] { state->send_enabled(state->settings.enabled.get() && !state->values.empty()); }, 0);
}

template <class T>
void follow_options(std::shared_ptr<PickerState<T>> state) {
    create_effect([state] {
        ResolvedOptions<T> resolved = resolve_options(state->settings.options);
        const bool was_empty = state->values.empty();
        state->values = std::move(resolved.values);
        if (resolved.labels == state->labels) return;
        state->labels = std::move(resolved.labels);
        untracked([&] {
            state->send(picker_update::Options{state->labels});
            // Remembered for the selection effect too: else a later value at
            // the index it saw before would look unchanged to it.
            state->selected_seen = index_of(state->values, state->settings.selection.read_untracked());
            state->send_selected();
            // Options that arrive after mount enable the picker; the enabled
            // flag's own effect does not see them.
            if (was_empty != state->values.empty()) {
                state->send_enabled(state->settings.enabled.get_untracked() && !state->values.empty());
            }
        });
    }, 0);
}

template <class T>
void follow_selection(std::shared_ptr<PickerState<T>> state) {
    create_effect([state] {
        const auto found = index_of(state->values, state->settings.selection.read());
        if (found == state->selected_seen) return;
        state->selected_seen = found;
        untracked([&] { state->send_selected(); });
    }, 0);
}

} // namespace detail

template <class T>
NodeId PickerSettings<T>::mount(NodeId parent) && {
    auto resolved = untracked([&] { return detail::resolve_options(options); });
    const auto selected = detail::index_of(resolved.values, selection.read_untracked());
    const bool enabled_now = enabled.get_untracked() && !resolved.labels.empty();
    const NodeId node = detail::create_picker_node(parent, {resolved.labels, selected.value_or(0), enabled_now, style});

    // The effects and the handler own the state together.
    auto state = std::make_shared<detail::PickerState<T>>(detail::PickerState<T>{
        node, std::move(*this), std::move(resolved.values), std::move(resolved.labels), enabled_now, selected});
    if (state->settings.enabled.is_reactive()) detail::follow_enabled(state);
    detail::follow_options(state);
    detail::follow_selection(state);
    attach_node_handler(node, [state](const Event& event) { state->write_back(event); });
    return node;
}

} // namespace kuv
