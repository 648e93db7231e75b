// A small tree rendered in a real window, looked at by pixel samples.
// Set KUV_TEST_SCREENSHOTS to a folder to keep the picture.
#include "native_tree_fixture.hpp"

#include <kuv/layout/layout.hpp>
#include <kuv/testing/scoped_env.hpp>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

using kuv::NodeId;
using kuv::gtk::testing::NativeTreeTest;
using kuv::gtk::testing::run_until;

// The pixels lie row by row with no padding between rows; `at` depends on that.
struct Picture {
    int width = 0, height = 0;
    std::vector<guchar> pixels;  // B, G, R, A in memory order

    std::uint32_t at(int x, int y) const {
        // Four bytes a pixel: in a picture 10 wide, (3, 2) starts at byte (2 * 10 + 3) * 4 = 92.
        // The caller must keep x and y inside the picture, as neither is checked.
        const auto* pixel = &pixels[static_cast<std::size_t>((y * width + x) * 4)];
        // Puts the bytes in red, green, blue order and leaves alpha out: bytes 1, 2, 3 in memory
        // give 0x030201.
        return (pixel[2] << 16) | (pixel[1] << 8) | pixel[0];
    }
    // Whether anything in the rectangle differs from the colour.
    bool has_ink(graphene_rect_t area, std::uint32_t background) const {
        // The start is cut down to a whole pixel and the end is exclusive: an origin of 2.5 with a
        // height of 3 covers rows 2 to 5. An area without width or height has no ink. The area
        // must lie inside the picture.
        for (int y = static_cast<int>(area.origin.y); y < area.origin.y + area.size.height; ++y) {
            for (int x = static_cast<int>(area.origin.x); x < area.origin.x + area.size.width; ++x) {
                if (at(x, y) != background) return true;
            }
        }
        return false;
    }
};

// The window must be shown already, because its own renderer and its current size are used.
Picture picture_of(GtkWidget* window, const std::filesystem::path& png) {
    const int width = gtk_widget_get_width(window), height = gtk_widget_get_height(window);
    GdkPaintable* paintable = gtk_widget_paintable_new(window);
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gdk_paintable_snapshot(paintable, snapshot, width, height);
    // This call uses up the snapshot, which is why it is missing from the unrefs at the end.
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    const graphene_rect_t viewport = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width), static_cast<float>(height));
    GdkTexture* texture = gsk_renderer_render_texture(gtk_native_get_renderer(GTK_NATIVE(window)), node, &viewport);
    gdk_texture_save_to_png(texture, png.c_str());
    // The size comes from the texture, so the buffer and the row stride fit what is downloaded.
    Picture picture{gdk_texture_get_width(texture), gdk_texture_get_height(texture), {}};
    picture.pixels.resize(static_cast<std::size_t>(picture.width * picture.height * 4));
    // The stride is exactly width * 4 bytes, the tight packing that `Picture::at` counts on.
    gdk_texture_download(texture, picture.pixels.data(), static_cast<gsize>(picture.width * 4));
    g_object_unref(texture);
    gsk_render_node_unref(node);
    g_object_unref(paintable);
    return picture;
}

TEST_F(NativeTreeTest, ASmallTreeIsDrawnWhereItsFramesAre) {
    const NodeId column = node("kuv.container", false,
                               std::make_shared<kuv::StackLayout>(12, kuv::StackAlignment::Start, false));
    const NodeId heading = node("kuv.label");
    const NodeId add = node("kuv.button");
    const NodeId quick = node("kuv.text_field");
    const NodeId done = node("kuv.progress");
    // `done` is appended last and so is the lowest widget; the wait and the check of the empty
    // area both build on that.
    for (NodeId child : {heading, add, quick, done}) tree->append_child(column, child);
    tree->append_child(root, column);
    tree->apply_update(heading, kuv::label_update::Text{"Today: three tasks"}, kuv::Relayout::Yes);
    tree->apply_update(add, kuv::button_update::Title{"Add task"}, kuv::Relayout::Yes);
    tree->apply_update(quick, kuv::text_field_update::Contents{"Buy milk"}, kuv::Relayout::Yes);
    tree->apply_update(done, kuv::progress_update::Fraction{0.6}, kuv::Relayout::Yes);
    tree->layout_if_needed();
    show();
    graphene_rect_t bounds;
    // The bounds can be computed before the widgets have their places, so the test also waits
    // until the lowest one has moved down from the top edge.
    ASSERT_TRUE(run_until([&] {
        return gtk_widget_compute_bounds(widget_of(done), window, &bounds) && bounds.origin.y > 0;
    }));

    kuv::testing::TempDir folder;
    const auto png = folder.path() / "native-tree.png";
    const Picture picture = picture_of(window, png);
    ASSERT_TRUE(std::filesystem::file_size(png) > 0);
    // The picture is copied out of the test's own folder, replacing one of the same name from an
    // earlier run.
    if (const char* keep = std::getenv("KUV_TEST_SCREENSHOTS"))
        std::filesystem::copy_file(png, std::filesystem::path(keep) / png.filename(),
                                   std::filesystem::copy_options::overwrite_existing);

    // The window's background, far right of the column.
    const std::uint32_t background = picture.at(picture.width - 2, picture.height - 2);
    for (NodeId id : {heading, add, quick, done}) {
        ASSERT_TRUE(gtk_widget_compute_bounds(widget_of(id), window, &bounds));
        // Names the node's kind in a failure, since the same checks run for four widgets.
        SCOPED_TRACE(*tree->node_kind(id));
        EXPECT_TRUE(picture.has_ink(bounds, background));
        const kuv::Rect frame = *tree->frame(id);
        // Compares a position in the window with the tree's frame directly. That holds because the
        // content starts at the window's top edge; a title bar would shift one against the other.
        EXPECT_EQ(bounds.origin.y, frame.y);
    }
    // Nothing is drawn below the last widget.
    const kuv::Rect last = *tree->frame(done);
    // One pixel further down than the edge, so that a soft last row does not count as ink: a frame
    // at 100 with a height of 20 gives 121.
    const float below = static_cast<float>(last.y + last.height) + 1;
    // Some rows must be left below the last widget, or the area would be empty and the check on it
    // would prove nothing.
    ASSERT_LT(below, picture.height - 1);
    // The height is what remains from `below` to the last row but one, which keeps `has_ink`
    // inside the picture.
    const graphene_rect_t empty =
        GRAPHENE_RECT_INIT(0, below, static_cast<float>(picture.width - 1), static_cast<float>(picture.height - 1) - below);
    EXPECT_FALSE(picture.has_ink(empty, background));
}

} // namespace
