/*
 * Builds the libadwaita About window from the registry's about record and presents it over the
 * application's window. build_about_window fills the window with only the parts the record has,
 * then gives accessible names to the finished widgets, so naming has to come after the links and
 * sections. present_about_window adds a parent and shows the result. A static registrar offers
 * that path under "gtk". Texts are read untracked, so a window keeps the wording it was built
 * with.
 */
#include <kuv/piece-settings-gtk/about_dialog.hpp>

#include <kuv/base/env.hpp>
#include <kuv/localization/lookup.hpp>
#include <kuv/spec/accessibility.hpp>
#include <kuv/toolkit-gtk/accessible_names.hpp>

#include <adwaita.h>

#include <string>
#include <vector>

namespace kuv::settings::gtk {

namespace {

// One entry per line, as written: an empty text is one empty entry.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // For "a\n\nb" the loop pushes "a" and then "", leaving start at 3, where "b" begins.
    for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // The rest after the last line break is kept even when empty, so "a\n" gives "a" and "".
    lines.push_back(text.substr(start));
    return lines;
}

void add_links(AdwAboutWindow* about, const AboutInfo& record) {
    // The comparison uses the localized word, so a link counts as the website only when its label
    // reads the same in the current language.
    const std::string website = localization::localize("kuv_about_website");
    for (const AboutLink& link : record.links) {
        const std::string label = link.label.get_untracked();
        // The link labelled as the website is the window's website.
        if (label == website) {
            adw_about_window_set_website(about, link.url.c_str());
        } else {
            adw_about_window_add_link(about, label.c_str(), link.url.c_str());
        }
    }
    if (record.privacy) {
        adw_about_window_add_link(about, localization::localize("kuv_about_privacy").c_str(), record.privacy->c_str());
    }
}

void add_sections(AdwAboutWindow* about, const AboutInfo& record) {
    if (record.acknowledgements) {
        const std::vector<std::string> lines = lines_of(record.acknowledgements->get_untracked());
        std::vector<const char*> entries;
        // The entries point into `lines`, which must stay alive and unchanged until the call below
        // has returned.
        for (const std::string& line : lines) entries.push_back(line.c_str());
        // GTK string arrays end with a null pointer, not a length.
        entries.push_back(nullptr);
        adw_about_window_add_acknowledgement_section(
            about, localization::localize("kuv_about_acknowledgements").c_str(), entries.data());
    }
    if (record.licenses) {
        adw_about_window_add_legal_section(about, localization::localize("kuv_about_licenses").c_str(), nullptr,
                                           GTK_LICENSE_CUSTOM, record.licenses->get_untracked().c_str());
    }
}

// libadwaita shows the version as a button holding a label, with no
// tooltip: GTK 4.8 names it by its class. The button says the version.
void name_version_button(GtkWidget* root, const std::string& name) {
    // Children come first, so the whole tree is walked whatever the root itself is.
    for (GtkWidget* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child))
        name_version_button(child, name);
    // The type check must come first, since the button calls need a button. One without a child
    // fails the label check and is skipped.
    const bool version_button = GTK_IS_BUTTON(root) && !gtk_button_get_label(GTK_BUTTON(root)) &&
                                !gtk_widget_get_tooltip_text(root) && GTK_IS_LABEL(gtk_button_get_child(GTK_BUTTON(root)));
    if (version_button)
        gtk_accessible_update_property(GTK_ACCESSIBLE(root), GTK_ACCESSIBLE_PROPERTY_LABEL, name.c_str(), -1);
}

// The active shown window, else the first shown one.
GtkWindow* about_parent() {
    GtkWindow* first = nullptr;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item; item = item->next) {
        // The About window just built is a toplevel too, but it is not visible yet, so it cannot
        // become its own parent.
        if (!GTK_IS_WINDOW(item->data) || !gtk_widget_is_visible(GTK_WIDGET(item->data))) continue;
        GtkWindow* window = GTK_WINDOW(item->data);
        if (gtk_window_is_active(window)) {
            first = window;
            break;
        }
        if (!first) first = window;
    }
    // The list belongs to the caller, the windows in it do not: only the list is freed.
    g_list_free(toplevels);
    return first;
}

void present_over_active(const SettingsRegistry& registry) { present_about_window(registry); }

// The registrar receives a span over this object, so it has static storage.
constexpr AboutDialog native_dialog{present_over_active};
const AboutDialogs::Registrar registrar{"gtk", std::span(&native_dialog, 1)};

} // namespace

GtkWindow* build_about_window(const SettingsRegistry& registry) {
    if (!registry.about) return nullptr;
    const AboutInfo& record = *registry.about;
    auto* about = ADW_ABOUT_WINDOW(adw_about_window_new());
    adw_about_window_set_application_name(about, about_name(record).c_str());
    if (const auto version = version_with_build(record)) adw_about_window_set_version(about, version->c_str());
    if (record.tagline) adw_about_window_set_comments(about, record.tagline->get_untracked().c_str());
    if (record.copyright) adw_about_window_set_copyright(about, record.copyright->get_untracked().c_str());
    // An empty variable counts as unset and leaves the window's icon alone.
    if (const auto icon = env::get_text("KUV_ICON_NAME"); icon && !icon->empty())
        adw_about_window_set_application_icon(about, icon->c_str());
    add_links(about, record);
    add_sections(about, record);
    kuv::gtk::name_icon_buttons_by_tooltip(GTK_WIDGET(about));
    kuv::gtk::name_library_parts(GTK_WIDGET(about));
    if (const auto version = version_line(record)) name_version_button(GTK_WIDGET(about), spoken_text(*version));
    return GTK_WINDOW(about);
}

void present_about_window(const SettingsRegistry& registry) {
    GtkWindow* about = build_about_window(registry);
    if (!about) return;
    // With no shown window the About window is presented on its own, without a parent.
    if (GtkWindow* parent = about_parent()) gtk_window_set_transient_for(about, parent);
    gtk_window_present(about);
}

} // namespace kuv::settings::gtk
