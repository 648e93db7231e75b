/*
 * Tests the built-in symbols: their codes and names, their SVG documents, and the files those
 * documents are written to. Drawings are rendered with librsvg and compared by alpha channel, so a
 * broken, blank or duplicate shape is noticed whatever its path text says. The file tests point
 * TMPDIR at a fresh folder and check when a symbol file is created, reused, replaced or refused.
 */
#include <kuv/spec/symbol.hpp>

#include <kuv/testing/scoped_env.hpp>

#include <gtest/gtest.h>

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::vector<kuv::Symbol> all_symbols() {
    std::vector<kuv::Symbol> symbols;
    // Dereferenced unchecked, so each code below symbol_count has to name a symbol.
    for (std::uint8_t code = 0; code < kuv::symbol_count; ++code) symbols.push_back(*kuv::symbol_from_code(code));
    return symbols;
}

std::string read_file(const fs::path& path) {
    // Reads as empty when the file cannot be opened, so a comparison with a document then fails.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The alpha channel of the document drawn by librsvg at 48 by 48 pixels.
std::vector<std::uint8_t> render_alpha(RsvgHandle* handle) {
    // Twice the 24 by 24 grid of the documents, so a grid unit covers two pixels each way.
    constexpr int size = 48;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    RsvgRectangle viewport{0, 0, size, size};
    GError* error = nullptr;
    const bool drawn = rsvg_handle_render_document(handle, cr, &viewport, &error);
    EXPECT_TRUE(drawn) << (error ? error->message : "");
    g_clear_error(&error);
    cairo_destroy(cr);
    // Cairo may still hold pending drawing; the pixels may be read directly only after a flush.
    cairo_surface_flush(surface);
    std::vector<std::uint8_t> alpha;
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < size; ++y) {
        // Rows are `stride` bytes apart, which may be more than size * 4. Alpha is the top byte of
        // each 32-bit pixel, which is byte 3 on a little-endian machine.
        for (int x = 0; x < size; ++x) alpha.push_back(data[y * stride + x * 4 + 3]);  // native-endian ARGB
    }
    cairo_surface_destroy(surface);
    return alpha;
}

std::vector<std::uint8_t> render_document(const std::string& document) {
    GError* error = nullptr;
    RsvgHandle* handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(document.data()), document.size(), &error);
    EXPECT_TRUE(handle) << (error ? error->message : "");
    g_clear_error(&error);
    // The empty result makes a caller's size check fail instead of passing a null handle to the
    // renderer.
    if (!handle) return {};
    auto alpha = render_alpha(handle);
    g_object_unref(handle);
    return alpha;
}

TEST(Symbol, CodesAndNames) {
    EXPECT_EQ(kuv::symbol_name(kuv::Symbol::Add), "Add");
    EXPECT_EQ(kuv::symbol_name(kuv::Symbol::ZoomIn), "ZoomIn");
    EXPECT_EQ(kuv::symbol_name(kuv::Symbol::CircleFilled), "CircleFilled");
    EXPECT_EQ(kuv::symbol_name(kuv::Symbol::History), "History");
    EXPECT_EQ(static_cast<int>(kuv::Symbol::Text), 53);
    EXPECT_EQ(static_cast<int>(kuv::Symbol::History), 57);
    EXPECT_FALSE(kuv::symbol_from_code(58));
    EXPECT_FALSE(kuv::symbol_from_code(255));
    std::map<std::string_view, int> seen;
    // The old count is compared before it is raised: the first use of a name gives 0, a second
    // gives 1 and fails.
    for (auto symbol : all_symbols()) EXPECT_EQ(seen[kuv::symbol_name(symbol)]++, 0) << kuv::symbol_name(symbol);
}

TEST(Symbol, DocumentIsOneEvenOddPath) {
    EXPECT_EQ(kuv::symbol_svg(kuv::Symbol::Add),
              R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path fill-rule="evenodd" )"
              R"(d="M11 5h2v6h6v2h-6v6h-2v-6H5v-2h6z"/></svg>)");
    const std::pair<kuv::Symbol, const char*> given[] = {
        {kuv::Symbol::Remove, "M5 11h14v2H5z"},
        {kuv::Symbol::Stop, "M6 6h12v12H6z"},
        {kuv::Symbol::Play, "M8 5l11 7-11 7z"},
        {kuv::Symbol::Pause, "M7 5h3v14H7zm7 0h3v14h-3z"},
        {kuv::Symbol::Check, "M9 16.2L4.8 12l-1.4 1.4L9 19 21 7l-1.4-1.4z"},
        {kuv::Symbol::Back, "M15.4 5.4L14 4l-8 8 8 8 1.4-1.4L8.8 12z"},
        {kuv::Symbol::Forward, "M8.6 5.4L10 4l8 8-8 8-1.4-1.4L15.2 12z"},
    };
    for (const auto& [symbol, path] : given) {
        SCOPED_TRACE(kuv::symbol_name(symbol));
        EXPECT_EQ(kuv::symbol_path_data(symbol), path);
    }
    // These symbols have a code and a name but no drawing, so the document is an empty optional,
    // not an empty string.
    for (auto without : {kuv::Symbol::Text, kuv::Symbol::Tabs, kuv::Symbol::Book, kuv::Symbol::History}) {
        SCOPED_TRACE(kuv::symbol_name(without));
        EXPECT_FALSE(kuv::symbol_svg(without));
    }
    EXPECT_EQ(kuv::symbol_svg(kuv::Symbol::Open), kuv::symbol_svg(kuv::Symbol::Folder));
}

// Every drawing renders, covers part of the grid but not all of it, and no
// two drawings look alike except Open and Folder, which share one.
TEST(Symbol, EveryDrawingRendersWithLibrsvg) {
    // Keyed by the pixels themselves, so two symbols that look the same collide on insertion.
    std::map<std::vector<std::uint8_t>, kuv::Symbol> renders;
    for (auto symbol : all_symbols()) {
        auto document = kuv::symbol_svg(symbol);
        if (!document) continue;
        SCOPED_TRACE(kuv::symbol_name(symbol));
        auto alpha = render_document(*document);
        ASSERT_EQ(alpha.size(), 48U * 48U);
        const auto covered = std::count_if(alpha.begin(), alpha.end(), [](std::uint8_t a) { return a > 127; });
        // In integer arithmetic the bounds are 2304 / 40 = 57 and 20736 / 10 = 2073, so 58 to 2072
        // pixels must be more than half opaque. This catches blank drawings and filled squares.
        EXPECT_GT(covered, 48 * 48 / 40);
        EXPECT_LT(covered, 48 * 48 * 9 / 10);
        auto [earlier, inserted] = renders.emplace(std::move(alpha), symbol);
        if (!inserted) {
            // `earlier` points at the entry already in the map. Symbols are visited in code order,
            // so Open has to come before Folder for the shared drawing to be accepted.
            EXPECT_TRUE(symbol == kuv::Symbol::Folder && earlier->second == kuv::Symbol::Open)
                << "looks like " << kuv::symbol_name(earlier->second);
        }
    }
    // 58 codes, less the four without a drawing and the one shared by Open and Folder.
    EXPECT_EQ(renders.size(), 53U);
}

class SymbolFiles : public ::testing::Test {
protected:
    // The user id in the name keeps accounts that share a temporary directory apart: id 1000 gives
    // "kuv-symbols-1000".
    fs::path folder() const { return m_tmp.path() / ("kuv-symbols-" + std::to_string(::geteuid())); }

    // Must stay above m_env, whose initialiser reads this path; members are built in the order
    // they are declared.
    kuv::testing::TempDir m_tmp;
    kuv::testing::ScopedEnv m_env{{"TMPDIR", m_tmp.path().string()}};
};

TEST_F(SymbolFiles, WrittenOnceIntoAPrivateFolderAndReused) {
    auto path = kuv::symbol_svg_file(kuv::Symbol::Add);
    ASSERT_TRUE(path);
    EXPECT_EQ(path->parent_path(), folder());
    EXPECT_TRUE(path->filename().string().starts_with("Add-"));
    EXPECT_EQ(path->extension(), ".svg");
    EXPECT_EQ(read_file(*path), kuv::symbol_svg(kuv::Symbol::Add));
    // The mask removes bits such as set-group-id, which a folder can inherit from its parent, and
    // leaves the plain permissions to compare.
    EXPECT_EQ(fs::status(folder()).permissions() & fs::perms::all, fs::perms::owner_all);

    // Found again: returned as it is, not rewritten.
    std::ofstream(*path) << "kept";
    EXPECT_EQ(kuv::symbol_svg_file(kuv::Symbol::Add), path);
    EXPECT_EQ(read_file(*path), "kept");

    // Each drawing has its own name; nothing else is left in the folder.
    auto zoom = kuv::symbol_svg_file(kuv::Symbol::ZoomIn);
    ASSERT_TRUE(zoom);
    EXPECT_NE(zoom, path);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 2);
    EXPECT_FALSE(kuv::symbol_svg_file(kuv::Symbol::History));
    EXPECT_FALSE(kuv::symbol_svg_file(kuv::Symbol::Text));
}

TEST_F(SymbolFiles, EveryFileRendersWithLibrsvg) {
    for (auto symbol : all_symbols()) {
        auto path = kuv::symbol_svg_file(symbol);
        if (!kuv::symbol_svg(symbol)) {
            EXPECT_FALSE(path);
            continue;
        }
        SCOPED_TRACE(kuv::symbol_name(symbol));
        ASSERT_TRUE(path);
        GError* error = nullptr;
        RsvgHandle* handle = rsvg_handle_new_from_file(path->c_str(), &error);
        ASSERT_TRUE(handle) << (error ? error->message : "");
        // The file and the document in memory must give the same pixels, so a truncated or altered
        // file is caught.
        EXPECT_EQ(render_alpha(handle), render_document(*kuv::symbol_svg(symbol)));
        g_object_unref(handle);
    }
}

TEST_F(SymbolFiles, AFolderThatIsNotSafelyOursIsRefused) {
    // A link planted at the folder's name, pointing at a folder of ours.
    fs::create_directory(m_tmp.path() / "elsewhere", m_tmp.path());
    // The target itself is private and ours, so the link is the one thing left that can cause the
    // refusal.
    fs::permissions(m_tmp.path() / "elsewhere", fs::perms::owner_all);
    fs::create_directory_symlink(m_tmp.path() / "elsewhere", folder());
    EXPECT_FALSE(kuv::symbol_svg_file(kuv::Symbol::Add));
    EXPECT_TRUE(fs::is_empty(m_tmp.path() / "elsewhere"));
    // Removes the link and not its target, which frees the name for the next case.
    fs::remove(folder());

    // A folder that others may enter.
    fs::create_directory(folder());
    // Mode 0755, set explicitly because the umask could have taken away the bits for group and
    // others at creation.
    fs::permissions(folder(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    EXPECT_FALSE(kuv::symbol_svg_file(kuv::Symbol::Add));
    EXPECT_TRUE(fs::is_empty(folder()));

    // A folder of another account (only an administrator can hand one over).
    if (::geteuid() == 0) {
        // Back to 0700 first, so that the foreign owner is the one reason left to refuse.
        fs::permissions(folder(), fs::perms::owner_all);
        ASSERT_EQ(::chown(folder().c_str(), 65534, 65534), 0);
        EXPECT_FALSE(kuv::symbol_svg_file(kuv::Symbol::Add));
        EXPECT_TRUE(fs::is_empty(folder()));
    }
}

TEST_F(SymbolFiles, ALinkInsideTheFolderIsReplacedNotFollowed) {
    // The first call creates the folder and the file in the normal way, so the link planted
    // afterwards sits in a folder that would be accepted.
    auto path = kuv::symbol_svg_file(kuv::Symbol::Star);
    ASSERT_TRUE(path);
    fs::remove(*path);
    const auto target = m_tmp.path() / "target.txt";
    std::ofstream(target) << "untouched";
    fs::create_symlink(target, *path);

    EXPECT_EQ(kuv::symbol_svg_file(kuv::Symbol::Star), path);
    EXPECT_FALSE(fs::is_symlink(*path));
    EXPECT_EQ(read_file(*path), kuv::symbol_svg(kuv::Symbol::Star));
    EXPECT_EQ(read_file(target), "untouched");
}

TEST_F(SymbolFiles, MissingTemporaryDirectoryIsCreatedPrivately) {
    // Overrides the fixture's TMPDIR with a path whose last two levels do not exist yet, so both
    // have to be created before the symbol folder.
    kuv::testing::ScopedEnv nested{{"TMPDIR", (m_tmp.path() / "a" / "b").string()}};
    auto path = kuv::symbol_svg_file(kuv::Symbol::Home);
    ASSERT_TRUE(path);
    EXPECT_EQ(fs::status(m_tmp.path() / "a").permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(read_file(*path), kuv::symbol_svg(kuv::Symbol::Home));
}

} // namespace
