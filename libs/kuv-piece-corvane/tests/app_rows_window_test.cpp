// The apps section's rows in a real window: each app shows the icon whose
// bytes the feed holds, whatever the cache folder holds, and an app without
// an icon shows the piece's mark.
#include <kuv/piece-corvane/about_group.hpp>
#include <kuv/piece-corvane/feed_cache.hpp>
#include <kuv/piece-corvane/module.hpp>

#include <kuv/piece-settings/rows.hpp>
#include <kuv/pieces/container.hpp>
#include <kuv/pieces/dynamic.hpp>
#include <kuv/testing/scoped_env.hpp>

#include "settings_window_fixture.hpp"

#include <fstream>

namespace {

namespace fs = std::filesystem;
using kuv::gtk::testing::find_widget;

constexpr std::array<int, 3> red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255};

// A 4×4 PNG of one opaque colour.
std::string png_of(std::array<int, 3> colour) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 4, 4);
    gdk_pixbuf_fill(pixbuf, static_cast<guint32>(colour[0] << 24 | colour[1] << 16 | colour[2] << 8 | 0xff));
    gchar* buffer = nullptr;
    gsize size = 0;
    EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr));
    g_object_unref(pixbuf);
    std::string bytes(buffer, size);
    g_free(buffer);
    return bytes;
}

void write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The red, green and blue of a picture's first pixel; nothing when it shows no texture.
std::optional<std::array<int, 3>> first_pixel(GtkWidget* picture) {
    GdkPaintable* paintable = gtk_picture_get_paintable(GTK_PICTURE(picture));
    if (!GDK_IS_TEXTURE(paintable)) return std::nullopt;
    GdkTexture* texture = GDK_TEXTURE(paintable);
    const int width = gdk_texture_get_width(texture);
    std::vector<guchar> pixels(static_cast<std::size_t>(width * gdk_texture_get_height(texture) * 4));
    gdk_texture_download(texture, pixels.data(), static_cast<gsize>(width * 4));
    return std::array<int, 3>{pixels[2], pixels[1], pixels[0]};
}

const char* const feed_document = R"({"schema": 1, "apps": [
    {"token": "notes", "locale": "en", "name": {"en": "Notes"}, "page": "https://apps.example/notes",
     "icon": "https://apps.example/notes.png"},
    {"token": "maps", "locale": "en", "name": {"en": "Maps"}, "page": "https://apps.example/maps"}],
  "announcements": []})";

class AppRowsWindowTest : public kuv::settings::testing::SettingsWindowTest {
protected:
    void SetUp() override {
        SettingsWindowTest::SetUp();
        write(assets.path() / kuv::corvane::mark_asset, png_of(blue));
    }

    // The apps section's rows as the group's page builds them now; built
    // again, from the feed and folders of that moment, when `again` changes.
    void show_app_rows(kuv::Signal<bool> again) {
        registry = kuv::settings::Preferences{}.install();
        const auto rows = [this] {
            kuv::PieceGroup pieces;
            const auto sections = kuv::corvane::corvane_sections();
            for (const auto& row : sections.back().rows)
                pieces.push_back(kuv::settings::row_piece(registry, row));
            return kuv::column(std::move(pieces), 10.0);
        };
        show_piece(kuv::erase(kuv::dynamic([again] { return again.get(); }, rows, rows)));
    }

    // The colour each row's picture shows, by row title.
    std::optional<std::array<int, 3>> shown_for(const char* app) {
        GtkWidget* label = find_widget(window, [&](GtkWidget* each) {
            return GTK_IS_LABEL(each) && gtk_label_get_text(GTK_LABEL(each)) == std::string(app);
        });
        if (!label) return std::nullopt;
        for (GtkWidget* line = gtk_widget_get_parent(label); line; line = gtk_widget_get_parent(line))
            if (GtkWidget* picture = find_widget(line, [](GtkWidget* each) { return GTK_IS_PICTURE(each); }))
                return first_pixel(picture);
        return std::nullopt;
    }

    kuv::testing::TempDir assets, cache;
    kuv::testing::ScopedEnv env{{"KUV_APP_ID", "org.corvane.app.self"},
                                {"KUV_SCRIPT", std::nullopt},
                                {"KUV_PIECE_ASSET_ROOT", assets.path().string()},
                                {"KUV_ASSET_ROOT", std::nullopt},
                                {"KUV_CACHE_DIR", std::nullopt},
                                {"KUV_DATA_DIR", std::nullopt},
                                {"XDG_CACHE_HOME", cache.path().string()}};
};

// A feed read from the cache keeps its icons in memory: after the icon file
// was pruned, and with no cache folder at all, the row still shows them.
TEST_F(AppRowsWindowTest, AFetchedIconShowsAfterItsFileWasPrunedAndWithoutACacheFolder) {
    const auto folder = kuv::corvane::feed_cache_folder();
    ASSERT_TRUE(folder);
    write(*folder / "apps.json", feed_document);
    const fs::path icon_file = kuv::corvane::icon_cache_path(*folder, "https://apps.example/notes.png");
    write(icon_file, png_of(red));
    // The cached feed is read into memory, and counts as just fetched, so no
    // request leaves while the page is built.
    const auto held = kuv::corvane::begin_refresh();
    ASSERT_TRUE(held);
    ASSERT_EQ((*held)->icons.size(), 1u);
    (void)kuv::corvane::finish_refresh(**held);

    fs::remove(icon_file);
    auto again = kuv::create_signal(owner, false);
    show_app_rows(again);
    EXPECT_EQ(shown_for("Notes"), red) << "a pruned file";
    EXPECT_EQ(shown_for("Maps"), blue) << "no icon: the mark";

    env.set("XDG_CACHE_HOME", std::nullopt);
    env.set("HOME", std::nullopt);
    ASSERT_FALSE(kuv::corvane::feed_cache_folder());
    again.set(true);
    settle();
    EXPECT_EQ(shown_for("Notes"), red) << "no cache folder";
}

// The program's own feed brings its icons as assets; they show without any
// file in the cache.
TEST_F(AppRowsWindowTest, TheBuiltInFeedShowsItsBuiltInIcons) {
    env.set("KUV_SCRIPT", "scripted");  // a scripted run shows the built-in feed
    write(assets.path() / "kuv-piece-corvane" / "apps.json", feed_document);
    write(assets.path() / "kuv-piece-corvane" / "icons" / "notes.png", png_of(green));
    show_app_rows(kuv::create_signal(owner, false));
    EXPECT_EQ(shown_for("Notes"), green);
    EXPECT_EQ(shown_for("Maps"), blue);
}

}  // namespace
