// The element-identifier catalogue that "id_catalog" answers: a copy of the
// declared families, built once per process from the element-identifier
// registry, or the registry's conflict text when its declarations conflict.
//
//   auto catalog = ElementIdCatalog::get(registry_families);
//   if (catalog) answer.data = (*catalog)->to_value();
//   else answer = Response::error(catalog.error(), false);
#pragma once

#include <kuv/element-ids/element_id.hpp>
#include <kuv/script-protocol/json_text.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kuv::script {

// What the registry answers: its entries in name order, or its conflict text.
using RegistryAnswer = element_id::Registry;

struct ElementIdCatalog {
    std::uint32_t schema_version = 1;
    std::vector<ElementEntry> declarations;

    static std::expected<ElementIdCatalog, std::string> build(const RegistryAnswer& registry);

    // The process's outcome: built from `registry` on the first call, the
    // same outcome on every later call whatever they pass.
    static std::expected<std::shared_ptr<const ElementIdCatalog>, std::string> get(
        const std::function<RegistryAnswer()>& registry);

    // {"declarations":[{"family","keyed","locations","package","version"}...],"schema_version":1}
    Json to_value() const;
};

} // namespace kuv::script
