/*
 * Builds the pieces of the settings pages from a registry's groups, sections and rows, and maps
 * path segments to pages and titles. Rows whose requirement fails are dropped, a section left
 * without rows yields nothing, and a group page is a scrolling column of what remains. Tapping a
 * group's row pushes its id onto the registry's page path, and settings_subpage turns such a name
 * back into a page. A name that matches nothing gives an empty piece, not an error.
 */
#include "page_parts.hpp"
#include "settings_state.hpp"

#include <kuv/piece-settings/about.hpp>
#include <kuv/piece-settings/pages.hpp>
#include <kuv/piece-settings/rows.hpp>
#include <kuv/pieces/card.hpp>
#include <kuv/pieces/container.hpp>
#include <kuv/pieces/decoration.hpp>
#include <kuv/pieces/identifiers.hpp>
#include <kuv/pieces/image.hpp>
#include <kuv/pieces/keyed_region.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/pieces/scroll.hpp>

#include <kuv/base/overloaded.hpp>
#include <kuv/localization-ui/localized_text.hpp>

#include <utility>

namespace kuv::settings {

namespace detail {

// A container of its own around the padded rows: the card is one element,
// whatever the rows are.
AnyPieceBox plain_section(PieceGroup rows) {
    return erase(column(kuv::group(column(std::move(rows), card_spacing) | padding(card_inset)), card_spacing));
}

AnyPieceBox plain_section(AnyPieceBox row) {
    PieceGroup rows;
    rows.push_back(std::move(row));
    // A PieceGroup argument picks the other overload, so this does not call itself.
    return plain_section(std::move(rows));
}

AnyPieceBox empty_piece() { return erase(column({})); }

Text message(const char* id) { return localized(localization::LocalizedText(id)); }

Label caption_label(Text text) {
    return label(std::move(text)).font(TextFont::named(8)).color(Color::role(PaletteRole::SecondaryText));
}

} // namespace detail

namespace {

using detail::caption_label;
using detail::empty_piece;

// Marks segments that name an entry of the shared subpages instead of a group: "page:Fonts" looks
// up "Fonts". The prefix is tested before the groups, so a group id must not begin with it.
constexpr std::string_view page_prefix = "page:";

// An image wins over an icon and is drawn larger, at 40 by 40 with rounded corners. A group with
// neither still takes a blank 24 by 24, so its title lines up with those beside icons.
AnyPieceBox group_picture(const SettingsGroup& group) {
    if (group.image) {
        return erase(Image(ImageSource(*group.image)) | frame(40.0, 40.0) |
                     decoration(Decoration::rounded(CornerRadius::absolute(9.0))));
    }
    return std::visit(Overloaded{
                          [](std::monostate) { return erase(column({}) | frame(24.0, 24.0)); },
                          [](Symbol symbol) { return erase(Image(ImageSource(std::string(symbol_name(symbol)))) | frame(24.0, 24.0)); },
                          [](const std::string& name) { return erase(Image(ImageSource(name)) | frame(24.0, 24.0)); },
                      },
                      group.icon);
}

AnyPieceBox group_title_column(const SettingsGroup& group) {
    auto title = label(group.title).font(TextFont::named(6));
    if (!group.subtitle) return erase(std::move(title));
    return erase(column(kuv::group(std::move(title), caption_label(*group.subtitle)), 2.0));
}

} // namespace

// Gives nullopt when no row is left, so a header or footer never stands alone without its card.
std::optional<AnyPieceBox> section_piece(const std::shared_ptr<SettingsRegistry>& registry,
                                         const SettingsSection& section) {
    PieceGroup rows;
    for (const SettingsRow& row : section.rows) {
        if (!row.requirement || (*row.requirement)()) rows.push_back(row_piece(registry, row));
    }
    if (rows.empty()) return std::nullopt;
    AnyPieceBox body = detail::plain_section(std::move(rows));
    // The bare card needs no outer column. Otherwise up to three parts are stacked in the order
    // header, card, footer.
    if (!section.header && !section.footer) return body;
    PieceGroup parts;
    const Insets sides{0.0, 12.0, 0.0, 12.0};
    if (section.header) parts.push_back(erase(caption_label(*section.header) | padding(sides)));
    parts.push_back(std::move(body));
    if (section.footer) parts.push_back(erase(caption_label(*section.footer) | padding(sides)));
    return erase(column(std::move(parts), 6.0));
}

// Reads only the fixed sections and content, so a group with dynamic sections has to be resolved
// by group_page first.
AnyPieceBox settings_group_page(const std::shared_ptr<SettingsRegistry>& registry, const SettingsGroup& group) {
    PieceGroup body;
    for (const SettingsSection& section : group.sections) {
        if (auto piece = section_piece(registry, section)) body.push_back(std::move(*piece));
    }
    if (group.content) body.push_back((*group.content)());
    return erase(scroll(erase(column(std::move(body)) | id(keyed_element_id("prefs_group", group.id)) | padding(16.0) |
                              fill(FillAxis::Horizontal))));
}

AnyPieceBox group_page(const std::shared_ptr<SettingsRegistry>& registry, const SettingsGroup& group) {
    if (!group.dynamic_sections) return settings_group_page(registry, group);
    // The key resolves the group under tracking, so a change of what the
    // dynamic sections read makes a new generation and rebuilds the page.
    struct Resolution {
        // Goes up by one each time the key is read, giving 1, then 2, so the key differs from the
        // last one even when the resolved group looks the same.
        std::uint64_t generation = 0;
        // Empty until the key has run once; the page builder dereferences it and relies on that
        // order.
        std::optional<SettingsGroup> group;
    };
    // Shared by both functions below: the key function writes the resolved group and the builder
    // reads it. Passing the group this way leaves only a number to compare as the key.
    auto latest = std::make_shared<Resolution>();
    return erase(keyed_region<std::uint64_t>(
        [latest, group] {
            latest->group = group.resolve();
            return ++latest->generation;
        },
        [registry, latest](const std::uint64_t&) { return settings_group_page(registry, *latest->group); }));
}

AnyPieceBox subpage_row(const std::shared_ptr<SettingsRegistry>& registry, const SettingsGroup& group) {
    // The tap handler copies the id and shares the registry, so it does not refer to the group
    // after this call returns.
    auto line = kuv::row(kuv::group(group_picture(group), group_title_column(group), label(std::string("\u203A"))), 12.0) |
                fill(FillAxis::Horizontal) | on_tap([registry, id = group.id] {
                    registry->page_path.update([&](auto& path) { path.push_back({id}); });
                }) |
                id(keyed_element_id("prefs_group", group.id));
    return erase(std::move(line));
}

// A page without a name is the About page. A name with the prefix is looked up among the subpages
// only and never falls back to a group.
AnyPieceBox settings_subpage(const std::shared_ptr<SettingsRegistry>& registry, const SettingsPage& page) {
    if (!page.name) return about_page(registry);
    const std::string& segment = *page.name;
    if (segment.size() >= page_prefix.size() && segment.starts_with(page_prefix)) {
        const auto& subpages = detail::settings_state().subpages;
        const auto found = subpages.find(segment.substr(page_prefix.size()));
        return found == subpages.end() ? empty_piece() : (*found->second)();
    }
    // Only visible groups are found, so a path that still names a hidden group shows an empty
    // page.
    if (const SettingsGroup* group = visible_group(*registry, segment)) return group_page(registry, *group);
    return empty_piece();
}

std::string SettingsPage::title() const {
    return name ? settings_page_title(*name) : localization::LocalizedText("kuv_about").resolve();
}

// "about" is reserved and becomes the nameless page. Other text is accepted unchecked, since
// settings_subpage and settings_page_title both cope with unknown names.
std::optional<SettingsPage> SettingsPage::from_segment(std::string_view segment) {
    if (segment == "about") return SettingsPage{};
    return SettingsPage{std::string(segment)};
}

// Tries the prefix, then a visible group's title, then the segment itself: "page:Fonts" gives
// "Fonts", and an unknown "xyz" stays "xyz".
std::string settings_page_title(const std::string& segment) {
    if (segment.starts_with(page_prefix)) return segment.substr(page_prefix.size());
    if (const auto registry = installed_registry()) {
        // Read untracked, so asking for a title does not subscribe the caller to its changes.
        if (const SettingsGroup* group = visible_group(*registry, segment)) return group->title.get_untracked();
    }
    return segment;
}

} // namespace kuv::settings
