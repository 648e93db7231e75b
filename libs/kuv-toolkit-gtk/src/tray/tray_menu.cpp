/*
 * Turns a status item's description into the menu entries, action table and icon data that its
 * tray service is started or updated with. The menu is walked recursively with one id counter and
 * one flat table shared by all levels. An icon file or SVG text is rendered once per size, given
 * an alpha channel, recoloured if asked and packed into rows of RGBA bytes. The colour follows the
 * appearance at the moment of the call, so a pixmap made earlier does not change with it.
 */
#include "tray_menu.hpp"

#include "../images/button_content.hpp"
#include "../images/pictures.hpp"

#include <kuv/base/env.hpp>
#include <kuv/base/overloaded.hpp>
#include <kuv/spec/assets.hpp>

#include <adwaita.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <array>

namespace kuv::gtk::tray {
namespace {

constexpr std::array<int, 4> pixmap_sizes{16, 22, 32, 48};

// False still gives a toggle, shown off; only a missing check state gives none.
dbus::MenuToggle toggle_of(const std::optional<bool>& check) {
    if (!check) return dbus::MenuToggle::None;
    return *check ? dbus::MenuToggle::On : dbus::MenuToggle::Off;
}

// The caller owns the returned pixbuf and must unref it; null when loading fails. With the aspect
// kept, a 64 × 32 picture at size 16 comes out as 16 × 8.
GdkPixbuf* load_pixbuf(const IconSource& source, int size) {
    return std::visit(Overloaded{
                          [&](const std::filesystem::path& file) {
                              return gdk_pixbuf_new_from_file_at_scale(file.c_str(), size, size, TRUE, nullptr);
                          },
                          [&](const SvgText& svg) {
                              GBytes* bytes = g_bytes_new(svg.text.data(), svg.text.size());
                              GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
                              GdkPixbuf* loaded =
                                  gdk_pixbuf_new_from_stream_at_scale(stream, size, size, TRUE, nullptr, nullptr);
                              g_object_unref(stream);
                              g_bytes_unref(bytes);
                              return loaded;
                          },
                      },
                      source);
}

std::vector<dbus::IconPixmap> pixmaps_of(const IconSource& source, bool monochrome) {
    std::vector<dbus::IconPixmap> pixmaps;
    for (int size : pixmap_sizes)
        if (auto pixmap = status_icon_pixmap(source, size, monochrome)) pixmaps.push_back(std::move(*pixmap));
    return pixmaps;
}

} // namespace

// For an item A, a submenu holding B (no action, no role) and C, then a separator, the ids are A
// 1, submenu 2, B 3, C 4, separator 5. B is left out, yet its number stays used.
std::vector<dbus::MenuItem> tray_menu_items(const MenuModel& entries, std::int32_t& next_id,
                                            std::vector<TrayAction>& actions) {
    std::vector<dbus::MenuItem> items;
    for (const MenuEntry& entry : entries) {
        const std::int32_t id = next_id++;
        if (const Submenu* submenu = entry.submenu()) {
            dbus::MenuItem shown{submenu->title, {}, id};
            // Passing on the same counter and table keeps ids unique across levels and lets a
            // click in a submenu be found without walking the tree. The submenu itself gets no
            // row.
            shown.children = tray_menu_items(submenu->entries, next_id, actions);
            items.push_back(std::move(shown));
        } else if (const MenuItem* item = entry.item()) {
            std::string label = item->title;
            // An action of its own wins over the role: a Quit entry with action 7 runs action 7
            // and does not end the application by itself.
            if (item->action != 0) {
                actions.push_back({id, TrayAction::Kind::MenuAction, item->action});
            } else if (item->role == MenuRole::Quit) {
                if (label.empty()) label = "Quit";
                actions.push_back({id, TrayAction::Kind::QuitCommand, 0});
            } else {
                continue;  // nothing would happen on a click
            }
            dbus::MenuItem shown{std::move(label), {}, id};
            shown.enabled = item->enabled;
            shown.toggle = toggle_of(item->check_state);
            items.push_back(std::move(shown));
        } else {
            items.push_back(dbus::MenuItem::make_separator(id));
        }
    }
    return items;
}

std::optional<dbus::IconPixmap> status_icon_pixmap(const IconSource& source, int size, bool monochrome) {
    GdkPixbuf* loaded = load_pixbuf(source, size);
    if (!loaded) return std::nullopt;
    // Makes a new pixbuf with four channels, which the four bytes per pixel below rely on. FALSE
    // means that no colour is turned transparent.
    GdkPixbuf* pixbuf = gdk_pixbuf_add_alpha(loaded, FALSE, 0, 0, 0);
    g_object_unref(loaded);
    if (!pixbuf) return std::nullopt;
    if (monochrome) {
        const bool dark = adw_style_manager_get_dark(adw_style_manager_get_default());
        const std::uint8_t channel = dark ? 255 : 26;
        images::recolor_pixbuf(pixbuf, channel, channel, channel);
    }
    const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const gsize length = gdk_pixbuf_get_byte_length(pixbuf);
    std::optional<dbus::IconPixmap> pixmap;
    // The last row may lack the padding that fills the others up to the stride: 16 pixels wide, 2
    // high and a stride of 72 need 72 + 64 = 136 bytes, not 144. If the sizes do not fit, the
    // result stays none.
    if (width >= 0 && height >= 0 && stride >= 0 &&
        (height == 0 || length >= static_cast<gsize>(stride) * (height - 1) + static_cast<gsize>(width) * 4)) {
        const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
        std::vector<std::uint8_t> rows;
        rows.reserve(static_cast<std::size_t>(width) * height * 4);
        for (int row = 0; row < height; ++row) {
            // Steps by the stride but copies only width × 4 bytes, since from_rgba is told the
            // width and height and nothing of any padding.
            const guint8* start = pixels + static_cast<std::ptrdiff_t>(row) * stride;
            rows.insert(rows.end(), start, start + static_cast<std::ptrdiff_t>(width) * 4);
        }
        pixmap = dbus::IconPixmap::from_rgba(width, height, rows);
    }
    // Only now, as the pixels read above belong to the pixbuf; the rows were copied out of it.
    g_object_unref(pixbuf);
    return pixmap;
}

TrayIcon status_icon(const StatusItemSpec& spec) {
    TrayIcon icon = std::visit(
        Overloaded{
            [](const NoStatusIcon&) { return TrayIcon{}; },
            [](Symbol symbol) {
                TrayIcon shown{images::themed_symbol_icon(symbol).value_or(""), {}};
                if (auto svg = symbol_svg(symbol)) shown.pixmaps = pixmaps_of(SvgText{std::move(*svg)}, true);
                return shown;
            },
            [&](const StatusIconAsset& asset) {
                auto file = find_svg_asset(asset.name);
                // A raster file is looked for only when no SVG has the name.
                if (!file) file = find_image_asset(asset.name);
                return file ? TrayIcon{{}, pixmaps_of(*file, spec.monochrome)} : TrayIcon{};
            },
        },
        spec.icon);
    // Covers a spec without an icon as well as a symbol or asset that gave nothing. If the
    // variable is unset too, the icon stays empty.
    if (icon.name.empty() && icon.pixmaps.empty()) icon.name = env::get_text("KUV_ICON_NAME").value_or("");
    return icon;
}

dbus::TrayItemFields tray_fields(const StatusItemSpec& spec) {
    TrayIcon icon = status_icon(spec);
    dbus::TrayItemFields fields;
    fields.id = spec.id;
    fields.title = spec.title.empty() ? spec.tooltip : spec.title;
    fields.tooltip = spec.tooltip;
    fields.icon_name = std::move(icon.name);
    fields.icon_pixmaps = std::move(icon.pixmaps);
    // Has to agree with resolve_event, which answers an activation only when this action is set.
    fields.item_is_menu = !spec.activate;
    return fields;
}

} // namespace kuv::gtk::tray
