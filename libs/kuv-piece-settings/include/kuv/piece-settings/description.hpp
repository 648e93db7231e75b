// The settings description: groups of sections of rows, written by the
// application as a plain value, plus groups contributed by providers. The
// description lives until it is installed (see install.hpp).
//
//   auto prefs = Preferences{}.group(SettingsGroup("sync", localized(LocalizedText("sync_title")))
//                                        .row(SettingsRow::toggle(localized(LocalizedText("sync_auto")), auto_sync)));
#pragma once

#include <kuv/base/link_table.hpp>
#include <kuv/piece-settings/about.hpp>
#include <kuv/core/piece.hpp>
#include <kuv/core/tree_types.hpp>
#include <kuv/part-preferences/typed.hpp>
#include <kuv/pieces/identifiers.hpp>
#include <kuv/pieces/sources.hpp>
#include <kuv/pieces/text.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/reactive/signal.hpp>
#include <kuv/spec/image_props.hpp>
#include <kuv/spec/symbol.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kuv::settings {

// Absent: the condition holds. Otherwise a fixed flag or a closure read
// tracked, so a row follows the signals its condition reads.
using Condition = std::optional<Flag>;
bool holds(const Condition& condition);

using PieceBuilder = std::shared_ptr<const std::function<AnyPieceBox()>>;

namespace row_kind {
struct Toggle {
    Signal<bool> value;
};
struct Picker {
    std::vector<Text> labels;
    Signal<std::uint64_t> selected;
    bool segmented = false;
};
struct Slider {
    std::optional<double> step;
    double min = 0;
    double max = 1;
    Signal<double> value;
    std::shared_ptr<const std::function<std::string(double)>> format;
};
struct Stepper {
    Signal<double> value;
    double min = 0;
    double max = 0;
    double step = 1;
};
struct TextField {
    std::optional<Text> placeholder;
    Signal<std::string> value;
    bool secure = false;  // a password: its text is never shown
};
struct Action {
    Condition busy;
    std::optional<Text> confirm_message;  // present: ask before acting
    std::optional<Text> confirm_label;
    std::shared_ptr<const std::function<void()>> action;
    bool destructive = false;
};
struct Link {
    std::string url;
};
struct Subpage {
    PieceBuilder content;
};
struct Info {
    Text text;
    bool copyable = false;
};
struct Caption {};
struct Custom {
    PieceBuilder content;
};
} // namespace row_kind

using SettingsRowKind = std::variant<row_kind::Toggle, row_kind::Picker, row_kind::Slider, row_kind::Stepper,
                                     row_kind::TextField, row_kind::Action, row_kind::Link, row_kind::Subpage,
                                     row_kind::Info, row_kind::Caption, row_kind::Custom>;

struct SettingsRow {
    Condition enabled;
    SettingsRowKind kind;
    Text title;
    std::optional<Text> subtitle;
    std::optional<std::string> id;  // the element identifier of the row's control
    std::optional<ImageSource> icon;  // a picture before the title: a name or encoded bytes
    std::shared_ptr<const std::function<bool()>> requirement;  // false: the row is left out

    SettingsRow(Text row_title, SettingsRowKind row_kind) : kind(std::move(row_kind)), title(std::move(row_title)) {}

    static SettingsRow toggle(Text title, Signal<bool> value);
    static SettingsRow slider(Text title, Signal<double> value, double min, double max,
                              std::optional<double> step = std::nullopt);
    static SettingsRow stepper(Text title, Signal<double> value, double min, double max, double step);
    static SettingsRow text_field(Text title, Signal<std::string> value);
    static SettingsRow secure_field(Text title, Signal<std::string> value);
    static SettingsRow action(Text title, std::function<void()> run);
    static SettingsRow link(Text title, std::string url);
    static SettingsRow subpage(Text title, std::function<AnyPieceBox()> content);
    static SettingsRow info(Text title, Text text, bool copyable = false);
    static SettingsRow caption(Text title);
    static SettingsRow custom(Text title, std::function<AnyPieceBox()> content);
    // A drop-down of the choices bound both ways to the preference: a pick
    // is stored, and a change of the preference from elsewhere is shown.
    template <class T>
    static SettingsRow picker(const preferences::Preference<T>& preference, Text title,
                              std::vector<std::pair<T, Text>> choices);

    SettingsRow id_text(std::string element_id) &&;
    SettingsRow subtitle_text(Text text) &&;
    SettingsRow icon_name(std::string name) &&;
    SettingsRow icon_image(ImageSource image) &&;
    SettingsRow enabled_when(Flag on) &&;
    // Left out when the toolkit reports the capability unsupported.
    SettingsRow requires_capability(Cap cap) &&;
    // Action rows only: ask with this message before running the action.
    SettingsRow confirm(Text message, std::optional<Text> confirm_label = std::nullopt) &&;
    // Action rows only: disabled, with a progress indicator, while `busy` holds.
    SettingsRow busy_when(Flag busy) &&;
};

struct SettingsSection {
    std::vector<SettingsRow> rows;
    std::optional<Text> header;
    std::optional<Text> footer;

    SettingsSection row(SettingsRow row) &&;
    SettingsSection header_text(Text text) &&;
    SettingsSection footer_text(Text text) &&;
};

using GroupIcon = std::variant<std::monostate, Symbol, std::string>;

struct SettingsGroup {
    std::vector<SettingsSection> sections;
    Text title;
    std::optional<Text> subtitle;
    GroupIcon icon;
    std::optional<std::string> image;  // shown instead of the icon
    std::string id;                    // the route segment; unique once installed
    std::shared_ptr<const std::function<std::vector<SettingsSection>()>> dynamic_sections;
    PieceBuilder content;
    std::shared_ptr<const std::function<bool()>> visible;  // absent: always
    std::int32_t order = 0;
    bool subpage = false;  // offered on the settings screen as a row of its own

    SettingsGroup(std::string group_id, Text group_title) : title(std::move(group_title)), id(std::move(group_id)) {}

    SettingsGroup section(SettingsSection section) &&;
    // Joins the last section while that one has neither header nor footer.
    SettingsGroup row(SettingsRow row) &&;
    SettingsGroup subtitle_text(Text text) &&;
    SettingsGroup icon_of(GroupIcon group_icon) &&;
    SettingsGroup dynamic(std::function<std::vector<SettingsSection>()> sections_now) &&;

    bool is_visible() const { return !visible || (*visible)(); }
    // A copy whose sections are the static ones followed by the dynamic ones
    // as they are now; the copy has no dynamic sections of its own.
    SettingsGroup resolve() const;
};

// A component that contributes one group without the application naming it.
// Records are static: a provider's identity is its address.
struct SettingsProvider {
    std::string_view id;
    bool (*enabled)() = nullptr;
    SettingsGroup (*build)() = nullptr;
    void (*on_install)() = nullptr;  // runs once, before `build`
    std::uint32_t order = 0;         // becomes the group's order
};

// The providers linked into the program, read at installation:
//   const kuv::settings::Providers::Registrar registrar{"corvane", std::span(&corvane_provider, 1)};
using Providers = LinkTable<SettingsProvider>;

enum class SettingsPresentation : std::uint8_t { Window = 0, InApp = 1, Automatic = 2 };

struct SettingsRegistry;

struct Preferences {
    std::vector<SettingsGroup> groups;
    std::vector<const SettingsProvider*> providers;
    std::vector<std::string_view> excluded_providers;
    std::optional<AboutInfo> about;
    std::optional<Text> title;
    double width = 480;
    double height = 640;
    bool without_linked_providers = false;
    SettingsPresentation presentation = SettingsPresentation::Automatic;

    Preferences group(SettingsGroup group) &&;
    Preferences provider(const SettingsProvider& provider) &&;
    Preferences exclude(std::string_view provider_id) &&;
    // Replaces an earlier record.
    Preferences with_about(AboutInfo record) &&;

    // Merges, orders and stores the settings of this thread (install.cpp).
    std::shared_ptr<SettingsRegistry> install() &&;
};

namespace detail {

// Calls `act` untracked with each later value that `read` gives, never with
// the value it gives when the effect is made (under the current owner).
template <class T>
void on_later_reads(std::function<T()> read, std::function<void(const T&)> act) {
    create_effect([read = std::move(read), act = std::move(act), first = true]() mutable {
        const T value = read();
        if (std::exchange(first, false)) return;
        untracked([&] { act(value); });
    });
}

template <class T>
void on_later_values(Signal<T> source, std::function<void(const T&)> act) {
    on_later_reads<T>([source] { return source.get(); }, std::move(act));
}

template <class T>
std::optional<std::uint64_t> position_of(const std::vector<T>& values, const T& value) {
    for (std::uint64_t index = 0; index < values.size(); ++index) {
        if (values[index] == value) return index;
    }
    return std::nullopt;
}

} // namespace detail

template <class T>
SettingsRow SettingsRow::picker(const preferences::Preference<T>& preference, Text title,
                                std::vector<std::pair<T, Text>> choices) {
    auto values = std::make_shared<std::vector<T>>();
    std::vector<Text> labels;
    for (auto& [value, label] : choices) {
        values->push_back(std::move(value));
        labels.push_back(std::move(label));
    }
    const Signal<T> stored = preference.signal();
    const Signal<std::uint64_t> selected =
        create_signal(root_owner(), detail::position_of(*values, stored.get_untracked()).value_or(0));
    // Both directions write only a changed value, so they settle after one exchange.
    detail::on_later_values<std::uint64_t>(selected, [values, stored](const std::uint64_t& index) {
        if (index < values->size()) stored.set_if_changed((*values)[index]);
    });
    detail::on_later_values<T>(stored, [values, selected](const T& value) {
        if (const auto index = detail::position_of(*values, value)) selected.set_if_changed(*index);
    });
    SettingsRow row(std::move(title), row_kind::Picker{std::move(labels), selected, false});
    row.id = keyed_element_id("pref", preference.name);
    return row;
}

} // namespace kuv::settings
