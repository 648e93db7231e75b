// The element-identifier registry: every component declares the identifiers
// that tests, scripts and accessibility tools find elements by, as constant
// records registered at link time; the registry folds them once per process
// into one entry per name. A name declared again with the same component,
// version and kind is the same entry; any other repeat makes the registry a
// conflict message, which only the automation protocol reads. The protocol
// validates identifiers against these entries too, so one type describes a
// family everywhere.
//
// Each component owns its declarations: the planner's live in the program,
// those of the pieces, the settings window and the Corvane pages in this
// library's declarations archive until those components have libraries of
// their own. Every program that reads the registry takes the archives whole.
#pragma once

#include <kuv/base/link_table.hpp>

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kuv {

enum class ElementKind : std::uint8_t {
    Static = 0,  // used exactly as declared, for one element
    Keyed = 1,   // "<name>:<key>", one per keyed element such as a list row
};

struct ElementDeclaration {
    std::string_view name;
    std::string_view component;
    std::string_view version;
    std::string_view file;  // empty when no site is recorded
    std::uint32_t line = 0;
    ElementKind kind = ElementKind::Static;
};

using ElementDeclarations = LinkTable<ElementDeclaration>;

// Declares the names of one component at one version, without sites:
//   constexpr kuv::DeclarationsOf declare{"ostrel", "1.0.2"};
//   constexpr std::array declarations{declare("nav"), declare("row_done", kuv::ElementKind::Keyed)};
struct DeclarationsOf {
    std::string_view component;
    std::string_view version;
    constexpr ElementDeclaration operator()(std::string_view name, ElementKind kind = ElementKind::Static) const {
        return {name, component, version, "", 0, kind};
    }
};

struct ElementEntry {
    std::string name;
    std::string component;
    std::string version;
    std::vector<std::string> sites;  // "file:line", ascending, no duplicates
    ElementKind kind = ElementKind::Static;
    friend bool operator==(const ElementEntry&, const ElementEntry&) = default;
};

namespace element_id {

using Registry = std::expected<std::vector<ElementEntry>, std::string>;

// Built on the first call of the process (concurrent first calls wait for
// one build); entries ascend by name.
const Registry& registry();
Registry build_registry(std::span<const ElementDeclaration> declarations);
// The table's declarations in table order.
std::vector<ElementDeclaration> declarations();

} // namespace element_id

// The declared name of an element identifier: the text before the first
// single ":" (a "::" pair does not count).
std::string_view element_id_base_name(std::string_view element_id);

} // namespace kuv
