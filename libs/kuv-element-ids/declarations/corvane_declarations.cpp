// The element identifiers that kuv-piece-corvane declares.
#include <kuv/element-ids/element_id.hpp>

#include <array>

namespace {

constexpr kuv::DeclarationsOf declare{"kuv-piece-corvane", "0.1.2"};
constexpr auto keyed = kuv::ElementKind::Keyed;

// A keyed name stands for a family such as "corvane_app:<key>"; the rest are matched exactly as
// written.
constexpr std::array declarations{
    declare("corvane_news", keyed),
    declare("corvane_all_apps"),
    declare("corvane_mission"),
    declare("corvane_website"),
    declare("corvane_donate"),
    declare("corvane_promise"),
    declare("corvane_app", keyed),
};

// Nothing refers to this object by name, so a linker may leave it out of an archive that is not
// taken whole.
const kuv::ElementDeclarations::Registrar registrar{"kuv-piece-corvane", declarations};

} // namespace
