#include <kuv/spec/menu_model.hpp>

namespace kuv {

// Out of line: `MenuEntry` is incomplete where `Submenu` is declared.
bool operator==(const Submenu& a, const Submenu& b) {
    return a.title == b.title && a.entries == b.entries && a.standard == b.standard;
}

} // namespace kuv
