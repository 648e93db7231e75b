/*
 * Builds what a button shows from an icon, a text and a style, and records them in the toolkit
 * state so that a change of one can rebuild the rest. apply_button_style records the style and its
 * label colour, swaps the CSS classes and, when the button already has content, calls
 * set_button_content, whose icon reads that recorded colour. A symbol is looked up in the icon
 * theme first and falls back to its own SVG file. symbol_image is a separate path that draws the
 * symbol's SVG into cached textures.
 */
#include "button_content.hpp"
#include "icon_cache.hpp"
#include "pictures.hpp"
#include "../lib/toolkit_state.hpp"
#include "../tree/accessible_name.hpp"
#include "input/kept_keyboard.hpp"

#include "../lib/tooltip.hpp"
#include "../shell/role_colors.hpp"

#include <kuv/base/overloaded.hpp>
#include <kuv/spec/symbol.hpp>
#include <kuv/toolkit-gtk/gobject_ptr.hpp>

#include <adwaita.h>
#include <fmt/format.h>

#include <array>
#include <cmath>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kuv::gtk::images {
namespace {

constexpr int icon_pixel_size = 20;
constexpr int symbol_raster_size = 40;

// Icon names of common themes that stand for each symbol, tried in order.
using Candidates = std::initializer_list<std::string_view>;
// Indexed by the symbol's number in themed_symbol_icon, so the rows must stay in the order of
// Symbol. An empty row means that no theme icon is tried and icon_image goes on to the symbol's
// own SVG file.
const std::array<Candidates, symbol_count> symbol_candidates{{
    /* Add */ {"list-add-symbolic"},
    /* Remove */ {"list-remove-symbolic"},
    /* Delete */ {"user-trash-symbolic", "edit-delete-symbolic"},
    /* Edit */ {"document-edit-symbolic", "edit-symbolic"},
    /* New */ {"document-new-symbolic", "list-add-symbolic"},
    /* Open */ {"document-open-symbolic", "folder-open-symbolic"},
    /* Save */ {"document-save-symbolic"},
    /* Print */ {"document-print-symbolic", "printer-symbolic"},
    /* Refresh */ {"view-refresh-symbolic"},
    /* Search */ {"system-search-symbolic", "edit-find-symbolic"},
    /* Share */ {"emblem-shared-symbolic", "send-to-symbolic"},
    /* Settings */ {"preferences-system-symbolic", "emblem-system-symbolic"},
    /* Info */ {"dialog-information-symbolic", "help-about-symbolic"},
    /* Star */ {"starred-symbolic", "non-starred-symbolic", "star-symbolic"},
    /* Bookmark */ {"user-bookmarks-symbolic", "bookmark-new-symbolic"},
    /* Back */ {"go-previous-symbolic"},
    /* Forward */ {"go-next-symbolic"},
    /* Up */ {"go-up-symbolic", "pan-up-symbolic"},
    /* Down */ {"go-down-symbolic", "pan-down-symbolic"},
    /* Home */ {"go-home-symbolic", "user-home-symbolic"},
    /* Sidebar */ {"sidebar-show-symbolic", "view-dual-symbolic"},
    /* Filter */ {"view-filter-symbolic", "funnel-symbolic"},
    /* Sort */ {"view-sort-ascending-symbolic"},
    /* More */ {"view-more-symbolic", "open-menu-symbolic"},
    /* Play */ {"media-playback-start-symbolic"},
    /* Pause */ {"media-playback-pause-symbolic"},
    /* Stop */ {"media-playback-stop-symbolic"},
    /* Camera */ {"camera-photo-symbolic", "camera-symbolic"},
    /* Code */ {"text-x-script-symbolic", "utilities-terminal-symbolic"},
    /* Light */ {"weather-clear-symbolic", "display-brightness-symbolic"},
    /* Dark */ {"weather-clear-night-symbolic", "night-light-symbolic"},
    /* Auto */ {"preferences-desktop-theme-symbolic", "emblem-system-symbolic"},
    /* ZoomIn */ {"zoom-in-symbolic"},
    /* ZoomOut */ {"zoom-out-symbolic"},
    /* ZoomReset */ {"zoom-original-symbolic", "zoom-original"},
    /* Undo */ {"edit-undo-symbolic"},
    /* Redo */ {"edit-redo-symbolic"},
    /* Copy */ {"edit-copy-symbolic"},
    /* Cut */ {"edit-cut-symbolic"},
    /* Paste */ {"edit-paste-symbolic"},
    /* Mail */ {"mail-send-symbolic", "mail-unread-symbolic"},
    /* Folder */ {"folder-symbolic"},
    /* Document */ {"text-x-generic-symbolic", "document-symbolic"},
    /* Check */ {"object-select-symbolic", "emblem-ok-symbolic"},
    /* Close */ {"window-close-symbolic"},
    /* Warning */ {"dialog-warning-symbolic"},
    /* Rectangle */ {"draw-rectangle-symbolic", "draw-rectangle"},
    /* Oval */ {"draw-ellipse-symbolic", "draw-ellipse"},
    /* Circle */ {},
    /* CircleFilled */ {},
    /* Line */ {"draw-line-symbolic", "draw-line"},
    /* Group */ {"object-group-symbolic", "object-group"},
    /* Ungroup */ {"object-ungroup-symbolic", "object-ungroup"},
    /* Text */ {},
    /* Location */ {"find-location-symbolic", "find-location"},
    /* Tabs */ {"view-paged-symbolic", "tab-new"},
    /* Book */ {"user-bookmarks-symbolic", "bookmarks"},
    /* History */ {"document-open-recent-symbolic", "document-open-recent"},
}};

// A tint colour's key: its red, green and blue bytes as six lower-case hex
// digits, so every button of one colour shares one class and one rule.
std::string hex_bytes(const Rgba& rgba) {
    // Without the clamp a value above 1 could take three hex digits, and converting a NaN to int
    // is undefined, so it counts as 0. The product is cut, not rounded: 0.5 gives 127, so red 1,
    // green 0.5 and blue 0 make ff7f00.
    const auto byte = [](double value) {
        return static_cast<int>(std::clamp(std::isnan(value) ? 0.0 : value, 0.0, 1.0) * 255);
    };
    return fmt::format("{:02x}{:02x}{:02x}", byte(rgba.red), byte(rgba.green), byte(rgba.blue));
}

// Shared by the code that adds a tint class and the code that finds old ones to remove; both must
// use the same prefix.
constexpr std::string_view tint_class_prefix = "kuv-tint-";

// The rule of one tint colour goes in once for the display and stays: a
// button made again in the same colour finds it there. Without a display
// nothing is recorded, so the next tinted button tries again.
void install_tint_css(const std::string& key, const Color& tint, const std::string& css_class) {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || detail::toolkit_state().tint_classes.borrow()->contains(key)) return;
    // An image, not a colour, so it covers the theme's own button background image.
    const std::string css = fmt::format("button.{} {{ background-image: image(#{}); color: #{}; }}", css_class, key,
                                        hex_bytes(contrasting_text_color(tint.resolve())));
    const auto provider = GObjectPtr<GtkCssProvider>::adopt(gtk_css_provider_new());
    gtk_css_provider_load_from_data(provider.get(), css.c_str(), static_cast<gssize>(css.size()));
    gtk_style_context_add_provider_for_display(display, GTK_STYLE_PROVIDER(provider.get()),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    detail::toolkit_state().tint_classes.borrow()->insert(key);
}

// Finds the old colour's class by its prefix, so the button's former colour need not be known. The
// list GTK returns is a copy, so classes can be removed while walking it, and it must be freed.
void remove_tint_classes(GtkWidget* button) {
    char** classes = gtk_widget_get_css_classes(button);
    for (char** name = classes; *name; ++name)
        if (std::string_view(*name).starts_with(tint_class_prefix)) gtk_widget_remove_css_class(button, *name);
    g_strfreev(classes);
}

// The string is built because a string_view need not end in a null byte, which the C function
// needs. No display counts as no icon.
bool theme_has(GdkDisplay* display, std::string_view name) {
    return display && gtk_icon_theme_has_icon(gtk_icon_theme_get_for_display(display), std::string(name).c_str());
}

GtkWidget* theme_icon_image(GtkWidget* button, const std::string& name) {
    // Asked first because an image made from an unknown name would show GTK's missing-image icon;
    // null lets the caller try the next source.
    if (!theme_has(gtk_widget_get_display(button), name)) return nullptr;
    return gtk_image_new_from_icon_name(name.c_str());
}

// The colour of the button's text for its style, which an image icon takes
// too: the appearance's foreground unless the style sets one.
Rgba label_color(const ButtonStyle& style) {
    // The same computation as in the tint's CSS rule, so that icon and text agree.
    if (const auto* tint = std::get_if<Color>(&style)) return contrasting_text_color(tint->resolve());
    if (std::get<ButtonAppearance>(style) == ButtonAppearance::Suggested) return Rgba{1, 1, 1, 1};
    return *picture_tint(std::nullopt, true);
}

// None for a button whose style was never set.
std::optional<Rgba> recorded_label_color(GtkWidget* button) {
    return detail::toolkit_state().button_tints.get(button);
}

// A new widget for the icon, or null when there is none, which set_button_content answers with a
// plain text button.
GtkWidget* icon_image(GtkWidget* button, const ButtonIcon& icon) {
    return std::visit(Overloaded{
                          [](std::monostate) -> GtkWidget* { return nullptr; },
                          [&](Symbol symbol) -> GtkWidget* {
                              // themed_symbol_icon asks the default display and theme_icon_image
                              // the button's own, so the second may still say no; the SVG file is
                              // then the way out.
                              if (const auto themed = themed_symbol_icon(symbol))
                                  if (GtkWidget* image = theme_icon_image(button, *themed)) return image;
                              const auto file = symbol_svg_file(symbol);
                              return file ? asset_icon_image(file->string(), recorded_label_color(button)) : nullptr;
                          },
                          [&](const std::string& name) { return asset_icon_image(name, recorded_label_color(button)); },
                      },
                      icon);
}

} // namespace

// The first candidate the theme has wins: for Delete that is user-trash-symbolic, and
// edit-delete-symbolic only when the first is absent.
std::optional<std::string> themed_symbol_icon(Symbol symbol) {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return std::nullopt;
    for (const std::string_view name : symbol_candidates[static_cast<std::size_t>(symbol)])
        if (theme_has(display, name)) return std::string(name);
    return std::nullopt;
}

namespace {

// The symbol in the ink of the light or the dark style, rasterised.
GObjectPtr<GdkTexture> draw_symbol(Symbol symbol, bool dark) {
    std::optional<std::string> document = symbol_svg(symbol);
    if (!document) return {};
    const std::string fill = dark ? "#ffffff" : "#1a1a1a";
    // The 6 is the length of the text searched for, with its space, so the fill lands as the first
    // attribute of the first path element. A document with no such element is drawn as it is.
    if (const auto path = document->find("<path "); path != std::string::npos)
        document->insert(path + 6, fmt::format("fill=\"{}\" ", fill));
    const auto loader = GObjectPtr<GdkPixbufLoader>::adopt(gdk_pixbuf_loader_new_with_type("svg", nullptr));
    if (!loader) return {};
    // The size must be set before the data arrives, as the loader settles it while reading.
    gdk_pixbuf_loader_set_size(loader.get(), symbol_raster_size, symbol_raster_size);
    const bool written = gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(document->data()),
                                                 document->size(), nullptr) != FALSE;
    // Closed even after a failed write, because a loader must be closed before it is released;
    // both steps must succeed before the pixbuf is used.
    const bool closed = gdk_pixbuf_loader_close(loader.get(), nullptr) != FALSE;
    // The pixbuf belongs to the loader, so the texture is made while the loader is still alive.
    GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;
    if (!pixbuf) return {};
    return GObjectPtr<GdkTexture>::adopt(gdk_texture_new_for_pixbuf(pixbuf));
}

// Drawn once per symbol and style: the rows of a list show the same few
// symbols each, and a texture is never changed once made.
GdkTexture* symbol_texture(Symbol symbol, bool dark) {
    thread_local std::map<std::pair<Symbol, bool>, GObjectPtr<GdkTexture>> drawn;
    const auto key = std::pair(symbol, dark);
    if (const auto found = drawn.find(key); found != drawn.end()) return found->second.get();
    auto texture = draw_symbol(symbol, dark);
    // A failure is not stored, so the next call tries again. A stored texture belongs to the
    // cache: callers borrow it and must not release it.
    if (!texture) return nullptr;
    return drawn.emplace(key, std::move(texture)).first->second.get();
}

} // namespace

// The ink follows the style at the time of the call; an image already made keeps its texture. Null
// when the symbol cannot be drawn.
GtkWidget* symbol_image(Symbol symbol) {
    GdkTexture* texture = symbol_texture(symbol, adw_style_manager_get_dark(adw_style_manager_get_default()));
    return texture ? gtk_image_new_from_paintable(GDK_PAINTABLE(texture)) : nullptr;
}

void set_button_content(GtkWidget* button, const ButtonContent& content) {
    GtkWidget* image = icon_image(button, content.icon);
    // Recorded in full, even when no icon could be made, so that a later change of title or style
    // starts from the content asked for.
    detail::toolkit_state().button_contents.insert(button, content);
    if (image) {
        gtk_image_set_pixel_size(GTK_IMAGE(image), icon_pixel_size);
        // The button carries the name; its icon is decoration.
        gtk_accessible_update_state(GTK_ACCESSIBLE(image), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
        if (content.icon_only) {
            gtk_button_set_child(GTK_BUTTON(button), image);
        } else {
            GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
            gtk_widget_set_halign(box, GTK_ALIGN_CENTER);
            gtk_box_append(GTK_BOX(box), image);
            GtkWidget* text = gtk_label_new(shown_label_text(button, content.text).c_str());
            gtk_box_append(GTK_BOX(box), text);
            gtk_button_set_child(GTK_BUTTON(button), box);
        }
        // An icon alone does not tell what the button does, so its text moves into the tooltip.
        detail::show_tooltip(button, content.icon_only ? content.text.c_str() : nullptr);
    } else {
        // Without an icon the text is shown even when icon_only was asked for, so the button is
        // not left without its label.
        gtk_button_set_label(GTK_BUTTON(button), shown_label_text(button, content.text).c_str());
        detail::show_tooltip(button, nullptr);
    }
    set_accessible_name(button, content.text);
}

std::optional<ButtonContent> button_content(GtkWidget* button) {
    return detail::toolkit_state().button_contents.get(button);
}

void set_button_checked(GtkWidget* button, bool checked) {
    // Read before the flag changes. Reporting a pressed state, even false, marks a button as a
    // toggle for assistive tools, so unchecking a button that was not checked reports none.
    const bool was_checked = (gtk_widget_get_state_flags(button) & GTK_STATE_FLAG_CHECKED) != 0;
    if (checked) {
        gtk_widget_set_state_flags(button, GTK_STATE_FLAG_CHECKED, FALSE);
        gtk_accessible_update_state(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_STATE_PRESSED, GTK_ACCESSIBLE_TRISTATE_TRUE,
                                    -1);
        return;
    }
    gtk_widget_unset_state_flags(button, GTK_STATE_FLAG_CHECKED);
    if (was_checked)
        gtk_accessible_update_state(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_STATE_PRESSED,
                                    GTK_ACCESSIBLE_TRISTATE_FALSE, -1);
}

void apply_button_style(GtkWidget* button, const ButtonStyle& style) {
    auto& state = detail::toolkit_state();
    state.button_styles.insert(button, StyledButton{WeakRef<GtkWidget>(button), style});
    // Must be recorded before the content is rebuilt at the end, since icon_image reads the colour
    // from here.
    state.button_tints.insert(button, label_color(style));
    // Classes a former style may have left go first, so styles do not add up: Suggested followed
    // by Plain leaves only flat.
    gtk_widget_remove_css_class(button, "flat");
    gtk_widget_remove_css_class(button, "suggested-action");
    remove_tint_classes(button);
    std::visit(Overloaded{
                   [&](const Color& tint) {
                       const std::string key = hex_bytes(tint.resolve());
                       const std::string css_class = std::string(tint_class_prefix) + key;
                       install_tint_css(key, tint, css_class);
                       gtk_widget_add_css_class(button, css_class.c_str());
                   },
                   [&](ButtonAppearance appearance) {
                       if (appearance == ButtonAppearance::Plain) gtk_widget_add_css_class(button, "flat");
                       if (appearance == ButtonAppearance::Suggested)
                           gtk_widget_add_css_class(button, "suggested-action");
                   },
               },
               style);
    // The icon takes the style's text colour.
    if (const auto content = button_content(button)) set_button_content(button, *content);
}

void refresh_button_styles() {
    // Copied out first, because apply_button_style inserts into the very store that is being
    // walked. Applying a style again also resolves its colour again.
    std::vector<StyledButton> styled;
    detail::toolkit_state().button_styles.for_each(
        [&](void*, const StyledButton& entry) { styled.push_back(entry); });
    for (const StyledButton& entry : styled)
        if (const auto button = entry.button.get()) apply_button_style(button.get(), entry.style);
}

void show_button_props(GtkWidget* button, const ButtonProps& props) {
    // Style first: the colour is then on record when the icon is made, and a new button's content
    // is built once instead of twice.
    apply_button_style(button, props.style);
    set_button_content(button, {props.title, props.icon, props.icon_only});
    if (props.toggled) set_button_checked(button, true);
    gtk_widget_set_sensitive(button, props.enabled);
}

void apply_button_update(GtkWidget* button, const ButtonUpdate& update) {
    if (!GTK_IS_BUTTON(button)) return;
    std::visit(Overloaded{
                   [&](const button_update::Title& title) {
                       // Changes the text in a copy of the record, so icon and icon_only stay; a
                       // button without a record starts from default content.
                       ButtonContent content = button_content(button).value_or(ButtonContent{});
                       content.text = title.title;
                       set_button_content(button, content);
                   },
                   [&](const button_update::TitleAndIcon& both) {
                       set_button_content(button, {both.title, both.icon, both.icon_only});
                   },
                   [&](const button_update::Style& style) { apply_button_style(button, style.style); },
                   [&](const button_update::Enabled& enabled) { set_sensitive_keeping_keyboard(button, enabled.enabled); },
                   [&](const button_update::Toggled& toggled) { set_button_checked(button, toggled.toggled); },
               },
               update);
}

} // namespace kuv::gtk::images
