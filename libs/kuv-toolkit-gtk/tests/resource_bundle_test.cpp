// The resource bundle named by KUV_GRESOURCE: a compiled bundle becomes the
// process's asset source; a file that does not load is reported and the
// program goes on without it.
#include "compiled_bundle.hpp"

#include <kuv/base/log.hpp>
#include <kuv/spec/assets.hpp>
#include <kuv/testing/scoped_env.hpp>
#include <kuv/toolkit-gtk/renderer_registry.hpp>
#include <kuv/toolkit-gtk/resource_bundle.hpp>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Compiles bundles in temporary folders, registers them and reads their assets back by name. Asset
// names are relative to the /kuv/assets prefix used here. Registration holds for the whole
// process, so a loaded bundle is not confined to the test that loaded it.
fs::path compile_bundle(const fs::path& folder, const std::string& text) {
    return kuv::gtk::testing::compile_bundle(folder, "/kuv/assets", {{"notes/hello.txt", text}});
}

// A missing asset becomes a marker text, which keeps it apart from an asset that is empty.
std::string asset_text(std::string_view name) {
    const auto bytes = kuv::read_asset(name);
    return bytes ? std::string(bytes->text()) : std::string("<none>");
}

TEST(ResourceBundle, ARegisteredBundleServesItsAssetsToTheWholeProcess) {
    const kuv::testing::TempDir folder;
    const fs::path bundle = compile_bundle(folder.path(), "from the bundle");
    ASSERT_FALSE(bundle.empty()) << "glib-compile-resources did not run";

    ASSERT_TRUE(kuv::gtk::register_resource_bundle(bundle).has_value());
    EXPECT_EQ(asset_text("notes/hello.txt"), "from the bundle");
    EXPECT_EQ(asset_text("/notes/hello.txt"), "from the bundle") << "leading slashes of a name are dropped";
    EXPECT_EQ(asset_text("notes/missing.txt"), "<none>");

    // Once registered, the file is not read again.
    fs::remove(bundle);
    // The path no longer names a file, so success can only come from the earlier registration.
    EXPECT_TRUE(kuv::gtk::register_resource_bundle(bundle).has_value());
    EXPECT_EQ(asset_text("notes/hello.txt"), "from the bundle");
}

TEST(ResourceBundle, AFileThatIsNoBundleIsRefusedWithItsReason) {
    const kuv::testing::TempDir folder;
    // The unnamed stream closes at the end of its statement, so the text is on disk before the
    // file is loaded.
    std::ofstream(folder.path() / "text.gresource") << "GVariant? no, just text";
    std::ofstream(folder.path() / "empty.gresource");
    // Covers four failures: no file, a file of another format, a file of zero bytes, and the
    // folder itself.
    for (const char* name : {"missing.gresource", "text.gresource", "empty.gresource", "."}) {
        SCOPED_TRACE(name);
        const auto loaded = kuv::gtk::register_resource_bundle(folder.path() / name);
        ASSERT_FALSE(loaded.has_value());
        EXPECT_FALSE(loaded.error().empty());
    }
}

TEST(ResourceBundle, StartUpWarnsAboutABadBundleAndStillBuildsTheRegistry) {
    const kuv::testing::TempDir folder;
    const fs::path bad = folder.path() / "broken.gresource";
    std::ofstream(bad) << "not a bundle";
    kuv::testing::ScopedEnv env;
    env.set("KUV_GRESOURCE", std::nullopt);
    // Counted with the variable unset, as the number a start without any bundle gives.
    const std::size_t kinds = kuv::gtk::build_renderer_registry().size();

    kuv::log::set_threshold(kuv::log::Level::Warn);
    kuv::log::Capture capture;
    // Set only once the capture is running, so the warning of the next build is recorded.
    env.set("KUV_GRESOURCE", bad.string());
    EXPECT_EQ(kuv::gtk::build_renderer_registry().size(), kinds);
    const auto warnings = capture.messages("kuv_toolkit_gtk");
    ASSERT_EQ(warnings.size(), 1u);
    // The reason after the path is left open, since its wording comes from the failed load.
    EXPECT_NE(warnings[0].find("KUV_GRESOURCE " + bad.string() + ": "), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("going on without a resource bundle"), std::string::npos);
}

} // namespace
