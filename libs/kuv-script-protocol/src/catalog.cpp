#include <kuv/script-protocol/catalog.hpp>

#include <mutex>

namespace kuv::script {

std::expected<ElementIdCatalog, std::string> ElementIdCatalog::build(const RegistryAnswer& registry) {
    if (!registry) return std::unexpected(registry.error());
    return ElementIdCatalog{1, *registry};
}

std::expected<std::shared_ptr<const ElementIdCatalog>, std::string> ElementIdCatalog::get(
    const std::function<RegistryAnswer()>& registry) {
    static std::once_flag once;
    static std::expected<std::shared_ptr<const ElementIdCatalog>, std::string> outcome;
    std::call_once(once, [&] {
        auto built = build(registry());
        if (built) outcome = std::make_shared<const ElementIdCatalog>(std::move(*built));
        else outcome = std::unexpected(built.error());
    });
    return outcome;
}

Json ElementIdCatalog::to_value() const {
    Json families = Json::array();
    for (const auto& family : declarations) {
        families.push_back(Json{{"family", family.name},
                                {"keyed", family.kind == ElementKind::Keyed},
                                {"locations", family.sites},
                                {"package", family.component},
                                {"version", family.version}});
    }
    return Json{{"declarations", std::move(families)}, {"schema_version", schema_version}};
}

} // namespace kuv::script
