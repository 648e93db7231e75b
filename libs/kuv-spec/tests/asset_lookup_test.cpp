/*
 * Checks how asset names turn into files: which roots are searched, in which order, and which
 * spellings of a name are tried. The fixture lays files out in a temporary tree, collects
 * variables in a map, and hands both to the lookups through search(), so those tests leave the
 * process environment alone. Many tests add files from the weakest root to the strongest and look
 * again after each, so the order of their steps is part of the check. The tests of scratch_dir and
 * read_asset use the real environment through ScopedEnv instead.
 */
#include <kuv/spec/assets.hpp>

#include <kuv/testing/scoped_env.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <map>

namespace {

namespace fs = std::filesystem;

// A temporary tree with an executable folder "bin" beside the environment roots.
class AssetTree : public ::testing::Test {
protected:
    // The path is not normalized: "app/bin/../Resources" keeps its "..", and some tests compare
    // that exact spelling with the result.
    fs::path root(const std::string& relative) const { return m_dir.path() / relative; }

    // The stream is a temporary, so it is closed, and the content written, before the path is
    // returned.
    fs::path put(const std::string& relative, std::string_view content = "x") const {
        const auto path = root(relative);
        fs::create_directories(path.parent_path());
        std::ofstream(path) << content;
        return path;
    }

    // Takes effect only in searches made afterwards, since search() copies the map.
    void set(const std::string& variable, std::string value) { m_env[variable] = std::move(value); }

    // The executable folder is "app/bin" whether or not it exists. A variable that was never set
    // answers none, which differs from one set to "".
    kuv::AssetSearch search() const {
        auto env = m_env;
        return kuv::AssetSearch{[env](const std::string& name) -> std::optional<std::string> {
                                    auto found = env.find(name);
                                    if (found == env.end()) return std::nullopt;
                                    return found->second;
                                },
                                root("app/bin")};
    }

private:
    kuv::testing::TempDir m_dir;
    std::map<std::string, std::string> m_env;
};

TEST_F(AssetTree, ImageRootsAreSearchedInOrder) {
    set("KUV_IMAGE_ROOT", root("image").string());
    set("KUV_VECTOR_RASTER_ROOT", root("raster").string());
    set("KUV_ASSET_ROOT", root("asset").string());
    // Strongest root first: the three variables, then the Resources folder beside the executable's
    // folder, then the executable's folder itself.
    const std::vector<std::string> folders{"image", "raster", "asset",
                                           "app/bin/../Resources/images", "app/bin/../Resources/vectors/raster",
                                           "app/bin/../Resources/assets", "app/bin/images", "app/bin/vectors/raster",
                                           "app/bin/assets"};
    // Filled from the last root to the first: each round the earliest root holding the file wins.
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
        SCOPED_TRACE(*folder);
        const auto expected = put(*folder + "/logo.webp");
        auto found = kuv::find_image_asset("logo", search());
        ASSERT_TRUE(found);
        // Both sides are made canonical because some roots contain "..", so only the file reached
        // matters here, not its spelling.
        EXPECT_EQ(fs::weakly_canonical(*found), fs::weakly_canonical(expected));
    }
}

TEST_F(AssetTree, ImageCandidatesAndExtensions) {
    set("KUV_IMAGE_ROOT", root("first").string());
    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::string asked;
        std::optional<std::string> expected;
    };
    // Expected paths are relative to the tree, and none means the lookup must fail. For
    // "hero__light__bold" the exact name is missing, so one suffix goes and "hero__light" is
    // found; "hero" is not reached although its file exists. For "__light" removing the suffix
    // would leave nothing, so "first/.png" must not match.
    const Case cases[] = {
        {"environment root before the executable's", {"first/logo.png", "app/bin/images/logo.jpg"}, "logo", "first/logo.png"},
        {"executable's root alone", {"app/bin/images/logo.jpg"}, "logo", "app/bin/images/logo.jpg"},
        {"bare file before an extension", {"first/logo.png", "first/logo"}, "logo", "first/logo"},
        {"extensions in their order", {"first/logo.svg", "first/logo.gif", "first/logo.jpeg"}, "logo", "first/logo.jpeg"},
        {"suffix removed when the exact name is missing", {"first/hero.png"}, "hero__light", "first/hero.png"},
        {"exact name under any root before the fallback",
         {"first/hero.png", "app/bin/assets/hero__light.png"}, "hero__light", "app/bin/assets/hero__light.png"},
        {"bold suffix", {"app/bin/images/hero.png"}, "hero__bold", "app/bin/images/hero.png"},
        {"only one suffix removed", {"first/hero.png", "first/hero__light.png"}, "hero__light__bold", "first/hero__light.png"},
        {"a name with an extension is tried bare only", {"first/mark.png.png"}, "mark.png", std::nullopt},
        {"a name with an extension", {"first/mark.png"}, "mark.png", "first/mark.png"},
        {"a dot at the start is no extension", {"first/.hidden.png"}, ".hidden", "first/.hidden.png"},
        {"a dot in a folder name is no extension", {"first/v1.2/logo.png"}, "v1.2/logo", "first/v1.2/logo.png"},
        {"only the suffix is a name of its own", {"first/__light.bmp", "first/.png"}, "__light", "first/__light.bmp"},
        {"never an empty name", {"first/.png"}, "__light", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both trees are emptied for each case, or a file left from an earlier one could win. The
        // image root variable stays set throughout.
        fs::remove_all(root("first"));
        fs::remove_all(root("app"));
        for (const auto& file : c.files) put(file);
        auto found = kuv::find_image_asset(c.asked, search());
        if (!c.expected) {
            // The message is evaluated only when the expectation fails, which is when found holds
            // a path.
            EXPECT_FALSE(found) << *found;
            continue;
        }
        ASSERT_TRUE(found);
        EXPECT_EQ(*found, root(*c.expected));
    }
}

TEST_F(AssetTree, OnlyRegularFilesAreImages) {
    set("KUV_IMAGE_ROOT", root("first").string());
    // A folder with a fitting name must be passed over.
    fs::create_directories(root("first/logo.png"));
    EXPECT_FALSE(kuv::find_image_asset("logo", search()));
    put("first/real.png");
    fs::create_symlink(root("first/real.png"), root("first/link.png"));
    // The link is followed to judge the file type, but the result is the link's own path, not its
    // target.
    EXPECT_EQ(kuv::find_image_asset("link", search()), root("first/link.png"));
    fs::create_symlink(root("first/missing.png"), root("first/dangling.png"));
    EXPECT_FALSE(kuv::find_image_asset("dangling", search()));
}

TEST_F(AssetTree, RootsFromTheEnvironmentAreUsedAsSetOrSkipped) {
    put("first/logo.png");
    put("app/bin/images/logo.png");
    set("KUV_IMAGE_ROOT", "\xFF" + root("first").string());
    // The byte FF never occurs in UTF-8, so the root holding it is skipped and the search goes on
    // to the executable's folder.
    EXPECT_EQ(kuv::find_image_asset("logo", search()), root("app/bin/images/logo.png"));
    // A name that begins with "/" replaces the root.
    EXPECT_EQ(kuv::find_image_asset(root("first/logo").string(), search()), root("first/logo.png"));

    auto without_executable = search();
    // With the executable's folder gone as well, the skipped variable leaves no root to search.
    without_executable.executable_dir.reset();
    EXPECT_FALSE(kuv::find_image_asset("logo", without_executable));

    // An empty root leaves the name unchanged, so it names a path relative to the working folder.
    set("KUV_IMAGE_ROOT", "");
    // This search still holds the variables from before the change. Only env is replaced, so that
    // executable_dir stays unset.
    without_executable.env = search().env;
    const auto working = fs::current_path();
    // The working folder belongs to the whole process, so it is changed just for this one lookup
    // and put back before the result is checked.
    fs::current_path(root("first"));
    auto relative = kuv::find_image_asset("logo", without_executable);
    fs::current_path(working);
    EXPECT_EQ(relative, fs::path("logo.png"));
}

TEST_F(AssetTree, SvgLookup) {
    set("KUV_VECTOR_SVG_ROOT", root("svg").string());
    put("app/bin/vectors/svg/arrow.svg");
    // No root has "arrow__bold.svg" yet, so the name without its suffix is found in the weakest
    // root. The next two steps add the exact name under stronger roots.
    EXPECT_EQ(kuv::find_svg_asset("arrow__bold", search()), root("app/bin/vectors/svg/arrow.svg"));
    put("app/bin/../Resources/vectors/svg/arrow__bold.svg");
    EXPECT_EQ(kuv::find_svg_asset("arrow__bold", search()), root("app/bin/../Resources/vectors/svg/arrow__bold.svg"));
    put("svg/arrow__bold.svg");
    EXPECT_EQ(kuv::find_svg_asset("arrow__bold", search()), root("svg/arrow__bold.svg"));
    // "arrow__light" exists nowhere, so this falls back to the plain arrow even though the
    // stronger roots hold a bold one.
    EXPECT_EQ(kuv::find_svg_asset("arrow__light", search()), root("app/bin/vectors/svg/arrow.svg"));
    // The name is given without its extension: "arrow.svg" finds nothing although a file of that
    // name exists.
    EXPECT_FALSE(kuv::find_svg_asset("arrow.svg", search()));
    EXPECT_FALSE(kuv::find_svg_asset("__bold", search()));
    fs::create_directories(root("svg/folder.svg"));
    EXPECT_FALSE(kuv::find_svg_asset("folder", search()));
}

// Unlike images and SVGs, a piece asset may be a folder. The roots are filled from weakest to
// strongest, and KUV_ASSET_ROOT comes before KUV_PIECE_ASSET_ROOT. The Resources folder used here
// lies inside "app/bin", not beside it as for images.
TEST_F(AssetTree, PieceAssetsAcceptAnyFileType) {
    set("KUV_PIECE_ASSET_ROOT", root("pieces").string());
    fs::create_directories(root("app/bin/assets/bundle"));
    EXPECT_EQ(kuv::find_piece_asset("bundle", search()), root("app/bin/assets/bundle"));
    put("app/bin/Resources/assets/bundle");
    EXPECT_EQ(kuv::find_piece_asset("bundle", search()), root("app/bin/Resources/assets/bundle"));
    put("pieces/bundle");
    EXPECT_EQ(kuv::find_piece_asset("bundle", search()), root("pieces/bundle"));
    set("KUV_ASSET_ROOT", root("assets").string());
    fs::create_directories(root("assets/bundle"));
    EXPECT_EQ(kuv::find_piece_asset("bundle", search()), root("assets/bundle"));
    EXPECT_FALSE(kuv::find_piece_asset("missing", search()));
}

TEST_F(AssetTree, PieceAssetsAreMappedReadOnly) {
    set("KUV_ASSET_ROOT", root("assets").string());
    const auto path = put("assets/apps.json", R"({"schema":1})");
    auto bytes = kuv::load_piece_asset("apps.json", search());
    ASSERT_TRUE(bytes);
    // The mapping outlives the file's name.
    fs::remove(path);
    EXPECT_EQ(bytes->text(), R"({"schema":1})");

    put("assets/empty", "");
    // An empty file must load as empty bytes. None is left for assets that cannot be loaded, so
    // callers can tell the two apart.
    auto empty = kuv::load_piece_asset("empty", search());
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());

    fs::create_directories(root("assets/folder"));
    // find_piece_asset accepts a folder, but there are no bytes to load from one.
    EXPECT_FALSE(kuv::load_piece_asset("folder", search()));
    EXPECT_FALSE(kuv::load_piece_asset("missing", search()));
}

// Slashes at the start of the name are all dropped and one is put in between, while the folder is
// taken as it stands. So "/cache/" keeps its slash and gives two, and an empty folder gives a path
// from the root.
TEST(ResourcePaths, JoinAndTemporaryDirectory) {
    EXPECT_EQ(kuv::join_resource_path("/cache/icons", "//x.png"), "/cache/icons/x.png");
    EXPECT_EQ(kuv::join_resource_path("/cache/", "x.png"), "/cache//x.png");
    EXPECT_EQ(kuv::join_resource_path("", "x.png"), "/x.png");

    // Answers the same value for every variable name, so these checks do not show which variable
    // is read; the TMPDIR check below does that for scratch_dir.
    auto env_of = [](std::optional<std::string> value) {
        return [value](const std::string&) { return value; };
    };
    EXPECT_EQ(kuv::temp_dir(env_of(std::nullopt)), "/tmp");
    EXPECT_EQ(kuv::temp_dir(env_of("/var/tmp/me")), "/var/tmp/me");
    // An empty value, or one that is not UTF-8, counts as unset.
    EXPECT_EQ(kuv::temp_dir(env_of("")), "/tmp");
    EXPECT_EQ(kuv::temp_dir(env_of("/t\xFF")), "/tmp");
    kuv::testing::ScopedEnv env{{"TMPDIR", "/scratch/here"}};
    EXPECT_EQ(kuv::scratch_dir(), "/scratch/here");
}

// The loader is process-wide and set once, so its whole life is one test.
TEST(AssetLoader, FirstInstalledLoaderAnswersForGood) {
    kuv::testing::TempDir dir;
    std::ofstream(dir.path() / "about.txt") << "from file";
    kuv::testing::ScopedEnv env{{"KUV_ASSET_ROOT", dir.path().string()}, {"KUV_PIECE_ASSET_ROOT", std::nullopt}};

    // Must run before a loader is installed, while names are still looked up as files.
    auto before = kuv::read_asset("about.txt");
    ASSERT_TRUE(before);
    EXPECT_EQ(before->text(), "from file");

    kuv::set_asset_loader([](std::string_view name) -> std::optional<kuv::SharedBytes> {
        if (name == "bundled.txt") return kuv::SharedBytes::copy_of("from bundle");
        return std::nullopt;
    });
    // This second loader must be ignored. If it took over, both reads below would answer "second"
    // and fail.
    kuv::set_asset_loader([](std::string_view) { return std::optional(kuv::SharedBytes::copy_of("second")); });

    EXPECT_EQ(kuv::read_asset("bundled.txt").value_or(kuv::SharedBytes()).text(), "from bundle");
    // The loader's none is final: the file is not consulted.
    EXPECT_FALSE(kuv::read_asset("about.txt"));
}

} // namespace
