// A folder of SVG assets for one test, named by KUV_VECTOR_SVG_ROOT while
// it lives: a program's own drawings, each a square filled in one colour
// that a tint replaces.
#pragma once

#include <kuv/testing/scoped_env.hpp>

#include <fstream>
#include <string>

namespace kuv::gtk::testing {

class SvgAssets {
public:
    SvgAssets() { m_env.set("KUV_VECTOR_SVG_ROOT", m_folder.path().string()); }

    // "{name}.svg", a filled square `side` points across.
    void add_square(const std::string& name, int side) const {
        const std::string length = std::to_string(side);
        std::ofstream(m_folder.path() / (name + ".svg"))
            << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << length << "\" height=\"" << length
            << "\"><rect width=\"" << length << "\" height=\"" << length << "\"/></svg>";
    }

private:
    kuv::testing::TempDir m_folder;
    kuv::testing::ScopedEnv m_env;
};

} // namespace kuv::gtk::testing
