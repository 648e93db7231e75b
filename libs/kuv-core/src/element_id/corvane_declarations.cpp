// The element identifiers that kuv-piece-corvane declares.
#include <kuv/core/element_id.hpp>

#include <array>

namespace {

using kuv::ElementDeclaration;
using kuv::ElementKind;

// Usable at compile time, so the table below needs no code at startup; entries are Static unless
// they name another kind.
constexpr ElementDeclaration declare(std::string_view name, ElementKind kind = ElementKind::Static) {
    return {name, "kuv-piece-corvane", "0.1.2", "", 0, kind};
}
constexpr auto keyed = ElementKind::Keyed;

constexpr std::array declarations{
    declare("corvane_news", keyed),
    declare("corvane_all_apps"),
    declare("corvane_mission"),
    declare("corvane_website"),
    declare("corvane_donate"),
    declare("corvane_promise"),
    declare("corvane_app", keyed),
};

// Constructed during static initialization; the table it is given is a constant and so is ready
// before it.
const kuv::ElementDeclarations::Registrar registrar{"kuv-piece-corvane", declarations};

} // namespace
