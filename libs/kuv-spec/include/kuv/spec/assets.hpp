// Pieces name images, vector drawings and assets by plain names ("logo",
// "hero__light", "mark.png"), never by paths. These lookups turn such names
// into files and bytes the same way for every renderer: environment roots
// first (used exactly as set), then folders beside the running executable.
// Failure is only ever none; nothing is logged.
//
//   if (auto path = kuv::find_image_asset("logo")) load_picture(*path);
//   auto bytes = kuv::read_asset("apps.json");   // the installed loader, else the file
#pragma once

#include <kuv/base/env.hpp>
#include <kuv/spec/shared_bytes.hpp>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kuv {

// Where the lookups search: the environment (KUV_IMAGE_ROOT, KUV_VECTOR_RASTER_ROOT,
// KUV_ASSET_ROOT, KUV_VECTOR_SVG_ROOT, KUV_PIECE_ASSET_ROOT; a variable that is
// not valid text counts as unset) and the executable's folder (none skips the
// executable-relative roots).
struct AssetSearch {
    env::Reader env;
    std::optional<std::filesystem::path> executable_dir;

    // The process environment and the folder of the running executable.
    static AssetSearch process();
};

// The first regular file (links followed) among the image roots. A name
// without an extension is tried bare, then with png, jpg, jpeg, gif, bmp,
// webp, pdf and svg; a name ending in "__light" or "__bold" is then tried
// without that suffix under every root.
std::optional<std::filesystem::path> find_image_asset(std::string_view name,
                                                      const AssetSearch& search = AssetSearch::process());

// The first regular file "{name}.svg" among the SVG roots; then the same
// without a "__light" or "__bold" suffix.
std::optional<std::filesystem::path> find_svg_asset(std::string_view name,
                                                    const AssetSearch& search = AssetSearch::process());

// The first existing path (any file type) among the piece asset roots.
std::optional<std::filesystem::path> find_piece_asset(std::string_view name,
                                                      const AssetSearch& search = AssetSearch::process());

// The piece asset mapped read-only into memory.
std::optional<SharedBytes> load_piece_asset(std::string_view name, const AssetSearch& search = AssetSearch::process());

// A process-wide source of asset bytes, such as the toolkit's resource bundle.
using AssetLoader = std::function<std::optional<SharedBytes>(std::string_view name)>;

// Installs the process-wide loader; only the first call has an effect.
void set_asset_loader(AssetLoader loader);

// The installed loader's answer when one is installed (a none is final),
// else `load_piece_asset`.
std::optional<SharedBytes> read_asset(std::string_view name);

// "{base}/{name}" with every leading "/" of the name removed; the base is kept as it is.
std::string join_resource_path(std::string_view base, std::string_view name);

// TMPDIR when set to non-empty text, else "/tmp".
std::filesystem::path temp_dir(const env::Reader& env = env::process_reader());

// Where the automation engine puts relative output paths: the temporary directory.
std::filesystem::path scratch_dir();

} // namespace kuv
