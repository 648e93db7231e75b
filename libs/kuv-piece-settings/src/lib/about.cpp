// The About record, its version line, the About page and the About surface.
#include "page_parts.hpp"

#include <kuv/piece-settings/about.hpp>
#include <kuv/piece-settings/registry.hpp>
#include <kuv/piece-settings/rows.hpp>
#include <kuv/pieces/container.hpp>
#include <kuv/pieces/decoration.hpp>
#include <kuv/pieces/identifiers.hpp>
#include <kuv/pieces/image.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/pieces/nav_stack.hpp>
#include <kuv/pieces/scroll.hpp>
#include <kuv/pieces/toolbar.hpp>
#include <kuv/spec/font.hpp>
#include <kuv/window/windows.hpp>

#include <kuv/core/tree_ops.hpp>
#include <kuv/localization-ui/localized_text.hpp>

#include <fmt/format.h>

#include <utility>

namespace kuv::settings {

namespace {

using detail::message;

// The window is opened under this id in register_about_surface, and the Done button looks it up by
// the same id, so both must use this constant.
constexpr std::string_view about_window_id = "kuv.about";

// The record's version, else the application's.
std::optional<std::string> shown_version(const AboutInfo& about) {
    if (about.version) return about.version;
    // With neither a version in the record nor an app config, the result is empty;
    // version_with_build and version_line then return nothing, even when a build is set.
    if (const auto config = windows::app_config()) return config->version;
    return std::nullopt;
}

Label body_text(Text text) { return label(std::move(text)).font(TextFont::named(6)); }

// The app's name is read once, when the title is made, while the message around it is resolved
// again at each read of the Text.
Text about_title(const AboutInfo& about) {
    return [name = about_name(about)] {
        return localization::LocalizedText("kuv_about_app").arg("app", name).resolve();
    };
}

// Only the name is sure to appear; the icon, version line and tagline are each left out when there
// is nothing to show.
AnyPieceBox about_header(const AboutInfo& about) {
    PieceGroup items;
    if (about.icon) items.push_back(erase(Image(ImageSource(*about.icon)) | frame(96.0, 96.0) | corner_radius(20.0)));
    items.push_back(erase(label(shown_name(about))
                              .font(TextFont::named(2))
                              .weight(FontWeight::Bold) |
                          id("about_name")));
    // version_line returns a plain string, so the line shown is the one resolved while the header
    // is being built.
    if (const auto line = version_line(about)) {
        items.push_back(erase(body_text(*line).color(Color::role(PaletteRole::SecondaryText)) | id("about_version")));
    }
    if (about.tagline) items.push_back(erase(body_text(*about.tagline) | id("about_tagline")));
    return erase(column(std::move(items), 6.0, CrossAlignment::Centre) | fill(FillAxis::Horizontal));
}

// Returns nothing rather than an empty section, so standard_about_page adds no bare frame when the
// record has neither links nor a privacy address.
std::optional<AnyPieceBox> links_section(const AboutInfo& about) {
    PieceGroup links;
    for (std::size_t position = 0; position < about.links.size(); ++position) {
        const AboutLink& each = about.links[position];
        // The id is keyed by position, so two links with the same label still differ; reordering
        // the links moves the ids with the positions.
        links.push_back(erase(body_text(each.label).link(each.url) |
                              id(keyed_element_id("about_link", std::to_string(position)))));
    }
    if (about.privacy) {
        links.push_back(erase(body_text(message("kuv_about_privacy")).link(*about.privacy) | id("about_privacy")));
    }
    if (links.empty()) return std::nullopt;
    return detail::plain_section(std::move(links));
}

SettingsRow text_row(const char* title_id, Text text, bool licence) {
    // The builder keeps its own copy of the text and copies it again on each call, so the sub-page
    // can be opened repeatedly and doesn't depend on the record.
    return SettingsRow::subpage(message(title_id), [text = std::move(text), licence] {
        auto shown = body_text(text).wrap();
        // Licence texts keep their own line layout.
        if (licence) shown = std::move(shown).monospace();
        return erase(scroll(erase(std::move(shown) | padding(16.0))));
    });
}

// The registry is handed on to row_piece because these rows open sub-pages; as with the links, no
// texts means no section.
std::optional<AnyPieceBox> texts_section(const std::shared_ptr<SettingsRegistry>& registry, const AboutInfo& about) {
    PieceGroup rows;
    if (about.acknowledgements) rows.push_back(row_piece(registry, text_row("kuv_about_acknowledgements", *about.acknowledgements, false)));
    if (about.licenses) rows.push_back(row_piece(registry, text_row("kuv_about_licenses", *about.licenses, true)));
    if (rows.empty()) return std::nullopt;
    return detail::plain_section(std::move(rows));
}

AnyPieceBox standard_about_page(const std::shared_ptr<SettingsRegistry>& registry, const AboutInfo& about) {
    PieceGroup items;
    items.push_back(about_header(about));
    if (auto links = links_section(about)) items.push_back(std::move(*links));
    if (auto texts = texts_section(registry, about)) items.push_back(std::move(*texts));
    if (about.copyright) {
        items.push_back(erase(detail::caption_label(*about.copyright) | id("about_copyright")));
    }
    auto page = column(std::move(items)) | padding(20.0) | fill(FillAxis::Horizontal) | id("about_page");
    // The page brings its own scrolling only when settings are presented in the app; otherwise the
    // bare column is returned.
    if (registry->in_app) return erase(scroll(erase(std::move(page))));
    return erase(std::move(page));
}

// Where a window cannot stand beside another, the About page gets a bar
// with its title and a Done button.
AnyPieceBox about_window_content(const std::shared_ptr<SettingsRegistry>& registry, bool single_window) {
    if (!single_window) return about_page(registry);
    // Nothing here pushes onto this signal: the stack has the About page as its root and serves to
    // carry the title and the toolbar.
    const auto no_pages = create_signal(current_owner(), std::vector<SettingsPage>());
    ToolbarItem done = ToolbarItem::button("about_done", message("kuv_settings_done"), [] {
        // The window is looked up when the button is pressed, and nothing happens if it is no
        // longer found.
        if (const auto window = windows::find(about_window_id)) windows::dismiss(*window);
    });
    // Dereferencing the record is sound because register_about_surface returns before registering
    // this content when the registry has none.
    return erase(Piece(NavStack<SettingsPage>(no_pages, about_page(registry))
                           .title(about_title(*registry->about))
                           .toolbar(std::vector<ToolbarItem>{std::move(done)})));
}

} // namespace

AboutInfo AboutInfo::of_build(std::string version, std::string build) {
    AboutInfo about;
    about.version = std::move(version);
    about.build = std::move(build);
    return about;
}

// Works on an expiring record and returns it, so calls can be chained; the order of the calls is
// the order of the links on the page.
AboutInfo AboutInfo::link(Text label, std::string url) && {
    links.push_back(AboutLink{std::move(label), std::move(url)});
    return std::move(*this);
}

// The record's name comes first, then the config's display name, then its title. Without an app
// config a default one is used, so callers get a Text in every case.
Text shown_name(const AboutInfo& about) {
    if (about.name) return *about.name;
    const AppConfig config = windows::app_config().value_or(AppConfig{});
    return Text(config.display_name.value_or(config.title));
}

std::string about_name(const AboutInfo& about) { return shown_name(about).get_untracked(); }

std::optional<std::string> version_with_build(const AboutInfo& about) {
    const std::optional<std::string> version = shown_version(about);
    if (!version) return std::nullopt;
    // Version "1.2" with build "34" gives "1.2 (34)"; a missing or empty build gives just "1.2".
    if (about.build && !about.build->empty()) return fmt::format("{} ({})", *version, *about.build);
    return version;
}

std::optional<std::string> version_line(const AboutInfo& about) {
    const std::optional<std::string> version = shown_version(about);
    if (!version) return std::nullopt;
    std::string line = localization::LocalizedText("kuv_about_version").arg("version", *version).resolve();
    // The build is added after the message has been resolved, so translations only have to place
    // the version.
    if (about.build && !about.build->empty()) line += fmt::format(" ({})", *about.build);
    return line;
}

// Without a record this is an empty piece. A page function in the record is tried first, at each
// call, and may return nothing to get the standard page instead.
AnyPieceBox about_page(const std::shared_ptr<SettingsRegistry>& registry) {
    if (!registry->about) return detail::empty_piece();
    if (registry->about->page) {
        if (auto own = (*registry->about->page)()) return std::move(*own);
    }
    return standard_about_page(registry, *registry->about);
}

void register_about_surface(const std::shared_ptr<SettingsRegistry>& registry) {
    if (!registry->about) return;
    // A record with its own page function skips the contributed dialogs and goes on to the window
    // below, whose content calls that function.
    if (!registry->about->page) {
        for (const auto& contribution : AboutDialogs::contributions()) {
            for (const AboutDialog& dialog : contribution.records) {
                // The return after this call ends the search, so only the first dialog found is
                // registered and no window is set up. The handler shares ownership of the
                // registry, which stays alive as long as the handler does.
                windows::register_about(std::make_shared<const std::function<void()>>(
                    [registry, present = dialog.present] { present(*registry); }));
                return;
            }
        }
    }
    AppConfig description;
    // The title is read once at registration, so the window keeps that wording even if the Text
    // would later resolve differently.
    description.title = about_title(*registry->about).get_untracked();
    description.default_size = {320.0, 480.0};
    description.fit_height = true;
    const bool single_window = tree::capability(Cap::MultiWindow) == SupportLevel::Unsupported;
    windows::register_about(std::make_shared<const std::function<void()>>([registry, description, single_window] {
        // Each opening works on the copy returned by with_id, leaving the captured description
        // unchanged for the next one.
        AppConfig opened = description.with_id(std::string(about_window_id));
        opened.attached = 2;
        windows::open_window(opened, [registry, single_window](NodeId root) {
            // The content is built anew for each opened window, so about_page consults the
            // record's page function again.
            std::move(*about_window_content(registry, single_window)).mount(root);
        });
    }));
}

} // namespace kuv::settings
