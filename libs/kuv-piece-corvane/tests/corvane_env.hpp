// A private cache folder and the piece's variables for one test: the running
// application's identifier, no script, and the piece's own assets.
#pragma once

#include <kuv/testing/scoped_env.hpp>

#include <string>

namespace kuv::corvane::testing {

struct CorvaneEnv {
    explicit CorvaneEnv(std::string app_id)
        : env{{"XDG_CACHE_HOME", cache.path().string()},
              {"KUV_APP_ID", std::move(app_id)},
              {"KUV_SCRIPT", std::nullopt},
              {"KUV_PIECE_ASSET_ROOT", KUV_CORVANE_ASSETS},
              {"KUV_ASSET_ROOT", std::nullopt}} {}

    kuv::testing::TempDir cache;
    kuv::testing::ScopedEnv env;
};

}  // namespace kuv::corvane::testing
