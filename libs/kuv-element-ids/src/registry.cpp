/*
 * Folds the declaration records linked into the program into one list of entries sorted by name,
 * or into a single conflict message. On first use `registry` gathers the records through
 * `declarations`, hands them to `build_registry` and keeps the result for the process.
 */
#include <kuv/element-ids/element_id.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <map>

namespace kuv::element_id {
namespace {

std::string_view kind_text(ElementKind kind) { return kind == ElementKind::Keyed ? "keyed" : "static"; }

// Only the first site is named; merged sites are kept sorted, so that is the lowest one, as in
// "keyed in app 1.1 at b.cpp:7".
std::string description(const ElementEntry& entry) {
    if (entry.sites.empty()) return fmt::format("{} in {} {}", kind_text(entry.kind), entry.component, entry.version);
    return fmt::format("{} in {} {} at {}", kind_text(entry.kind), entry.component, entry.version, entry.sites.front());
}

ElementEntry entry_of(const ElementDeclaration& declaration) {
    ElementEntry entry{std::string(declaration.name), std::string(declaration.component),
                       std::string(declaration.version), {}, declaration.kind};
    if (!declaration.file.empty()) entry.sites.push_back(fmt::format("{}:{}", declaration.file, declaration.line));
    return entry;
}

} // namespace

Registry build_registry(std::span<const ElementDeclaration> declarations) {
    std::map<std::string, ElementEntry> entries;
    for (const auto& declaration : declarations) {
        ElementEntry entry = entry_of(declaration);
        // `entry` is passed as an lvalue and copied, so it is still intact for the comparison and
        // the message below when the name already exists.
        auto [found, inserted] = entries.try_emplace(entry.name, entry);
        if (inserted) continue;
        auto& stored = found->second;
        // The first conflict ends the build, so with several conflicts the order of the records
        // decides which one is reported.
        if (stored.kind != entry.kind || stored.component != entry.component || stored.version != entry.version) {
            return std::unexpected(fmt::format("conflicting element ID declaration: {} ({}; {})", entry.name,
                                               description(stored), description(entry)));
        }
        stored.sites.insert(stored.sites.end(), entry.sites.begin(), entry.sites.end());
        // `unique` removes only neighbouring duplicates, hence the sort first. Sites compare as
        // text, so "a.cpp:10" comes before "a.cpp:9".
        std::sort(stored.sites.begin(), stored.sites.end());
        stored.sites.erase(std::unique(stored.sites.begin(), stored.sites.end()), stored.sites.end());
    }
    std::vector<ElementEntry> sorted;
    sorted.reserve(entries.size());
    // The map iterates in key order, which gives the ascending names without another sort.
    for (auto& [name, entry] : entries) sorted.push_back(std::move(entry));
    return sorted;
}

std::vector<ElementDeclaration> declarations() {
    std::vector<ElementDeclaration> all;
    for (const auto& contribution : ElementDeclarations::contributions())
        all.insert(all.end(), contribution.records.begin(), contribution.records.end());
    return all;
}

const Registry& registry() {
    // A function-local static: concurrent first callers wait for one build.
    static const Registry built = build_registry(declarations());
    return built;
}

} // namespace kuv::element_id
