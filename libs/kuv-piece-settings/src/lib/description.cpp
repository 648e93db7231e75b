/*
 * Builds the description of an app's settings as plain values: rows in sections, sections in
 * groups, groups in preferences. The factories fill in one row kind each, and the chained methods
 * consume the object they are called on and return it changed, so a chain starts from a temporary
 * or a moved value. Nothing is drawn here; resolve turns a group with computed sections into a
 * plain one, and holds evaluates the optional conditions.
 */
#include <kuv/piece-settings/description.hpp>

#include <kuv/core/tree_ops.hpp>

#include <utility>

namespace kuv::settings {

// A missing condition counts as true. The read uses get rather than get_untracked, so a tracking
// caller follows the condition.
bool holds(const Condition& condition) { return !condition || condition->get(); }

namespace {

// The builder is held through a shared pointer, so copies of a row, such as those resolve makes,
// share one function.
PieceBuilder share_builder(std::function<AnyPieceBox()> content) {
    return std::make_shared<const std::function<AnyPieceBox()>>(std::move(content));
}

} // namespace

SettingsRow SettingsRow::toggle(Text title, Signal<bool> value) {
    return {std::move(title), row_kind::Toggle{value}};
}
SettingsRow SettingsRow::slider(Text title, Signal<double> value, double min, double max, std::optional<double> step) {
    // The closing null is the format: without one, the native row shows the bar with no value
    // beside it.
    return {std::move(title), row_kind::Slider{step, min, max, value, nullptr}};
}
SettingsRow SettingsRow::stepper(Text title, Signal<double> value, double min, double max, double step) {
    return {std::move(title), row_kind::Stepper{value, min, max, step}};
}
SettingsRow SettingsRow::text_field(Text title, Signal<std::string> value) {
    return {std::move(title), row_kind::TextField{std::nullopt, value, false}};
}
SettingsRow SettingsRow::secure_field(Text title, Signal<std::string> value) {
    // Same kind as text_field; only the last flag differs.
    return {std::move(title), row_kind::TextField{std::nullopt, value, true}};
}
SettingsRow SettingsRow::action(Text title, std::function<void()> run) {
    // The action starts without confirmation or busy state; confirm and busy_when fill those in
    // afterwards.
    return {std::move(title), row_kind::Action{std::nullopt, std::nullopt, std::nullopt,
                                               std::make_shared<const std::function<void()>>(std::move(run)), false}};
}
SettingsRow SettingsRow::link(Text title, std::string url) {
    return {std::move(title), row_kind::Link{std::move(url)}};
}
SettingsRow SettingsRow::subpage(Text title, std::function<AnyPieceBox()> content) {
    return {std::move(title), row_kind::Subpage{share_builder(std::move(content))}};
}
SettingsRow SettingsRow::info(Text title, Text text, bool copyable) {
    return {std::move(title), row_kind::Info{std::move(text), copyable}};
}
SettingsRow SettingsRow::caption(Text title) { return {std::move(title), row_kind::Caption{}}; }
SettingsRow SettingsRow::custom(Text title, std::function<AnyPieceBox()> content) {
    return {std::move(title), row_kind::Custom{share_builder(std::move(content))}};
}

SettingsRow SettingsRow::id_text(std::string element_id) && {
    id = std::move(element_id);
    return std::move(*this);
}
SettingsRow SettingsRow::subtitle_text(Text text) && {
    subtitle = std::move(text);
    return std::move(*this);
}
SettingsRow SettingsRow::icon_name(std::string name) && { return std::move(*this).icon_image(ImageSource(std::move(name))); }
SettingsRow SettingsRow::icon_image(ImageSource image) && {
    // A row with an icon is turned down by native_row, so setting one also changes how the row is
    // drawn.
    icon = std::move(image);
    return std::move(*this);
}
SettingsRow SettingsRow::enabled_when(Flag on) && {
    enabled = std::move(on);
    return std::move(*this);
}
SettingsRow SettingsRow::requires_capability(Cap cap) && {
    // The capability is asked for each time the requirement is called, not while the row is being
    // described.
    requirement = std::make_shared<const std::function<bool()>>(
        [cap] { return tree::capability(cap) != SupportLevel::Unsupported; });
    return std::move(*this);
}
SettingsRow SettingsRow::confirm(Text message, std::optional<Text> confirm_label) && {
    // On a row that isn't an action this does nothing, and the message is dropped without notice.
    if (auto* action = std::get_if<row_kind::Action>(&kind)) {
        action->confirm_message = std::move(message);
        action->confirm_label = std::move(confirm_label);
    }
    return std::move(*this);
}

SettingsRow SettingsRow::busy_when(Flag busy) && {
    if (auto* action = std::get_if<row_kind::Action>(&kind)) action->busy = std::move(busy);
    return std::move(*this);
}

SettingsSection SettingsSection::row(SettingsRow row) && {
    rows.push_back(std::move(row));
    return std::move(*this);
}
SettingsSection SettingsSection::header_text(Text text) && {
    header = std::move(text);
    return std::move(*this);
}
SettingsSection SettingsSection::footer_text(Text text) && {
    footer = std::move(text);
    return std::move(*this);
}

SettingsGroup SettingsGroup::section(SettingsSection section) && {
    sections.push_back(std::move(section));
    return std::move(*this);
}
SettingsGroup SettingsGroup::row(SettingsRow row) && {
    // A loose row never joins a section that has a header or footer. After a titled section, row A
    // opens a new plain section and row B then joins A there.
    if (sections.empty() || sections.back().header || sections.back().footer) sections.emplace_back();
    sections.back().rows.push_back(std::move(row));
    return std::move(*this);
}
SettingsGroup SettingsGroup::subtitle_text(Text text) && {
    subtitle = std::move(text);
    return std::move(*this);
}
SettingsGroup SettingsGroup::icon_of(GroupIcon group_icon) && {
    icon = std::move(group_icon);
    return std::move(*this);
}
SettingsGroup SettingsGroup::dynamic(std::function<std::vector<SettingsSection>()> sections_now) && {
    // A second call replaces the earlier function; the results aren't combined.
    dynamic_sections = std::make_shared<const std::function<std::vector<SettingsSection>()>>(std::move(sections_now));
    return std::move(*this);
}

// Works on a copy, so the group keeps its function and can be resolved again with fresh results.
// Fixed sections come first and computed ones follow.
SettingsGroup SettingsGroup::resolve() const {
    SettingsGroup resolved = *this;
    // Cleared so that resolving the result again doesn't add the computed sections twice.
    resolved.dynamic_sections = nullptr;
    if (dynamic_sections) {
        for (SettingsSection& section : (*dynamic_sections)()) resolved.sections.push_back(std::move(section));
    }
    return resolved;
}

Preferences Preferences::group(SettingsGroup group) && {
    groups.push_back(std::move(group));
    return std::move(*this);
}
Preferences Preferences::provider(const SettingsProvider& provider) && {
    // Only the address is kept, so the provider must live at least until install has used it.
    providers.push_back(&provider);
    return std::move(*this);
}
Preferences Preferences::exclude(std::string_view provider_id) && {
    // The list holds views, so the text behind the id must stay alive until install has compared
    // it.
    excluded_providers.push_back(provider_id);
    return std::move(*this);
}

Preferences Preferences::with_about(AboutInfo record) && {
    about = std::move(record);
    return std::move(*this);
}

} // namespace kuv::settings
