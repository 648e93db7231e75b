// A navigation-state store kept in memory, with the saves it received in order.
#pragma once

#include <kuv/nav/nav_store.hpp>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kuv::testing {

class MemoryNavStore final : public NavStateStore {
public:
    std::optional<std::string> load(std::string_view id) override {
        const auto found = values.find(std::string(id));
        return found == values.end() ? std::nullopt : std::optional(found->second);
    }
    void save(std::string_view id, std::string_view value) override {
        saves.push_back(std::string(id) + "=" + std::string(value));
        values[std::string(id)] = value;
    }
    std::map<std::string, std::string> values;
    std::vector<std::string> saves;
};

} // namespace kuv::testing
