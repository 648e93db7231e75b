// What the planner stored, read from its database file as another program
// would read it: the documents one JSON text a line, and a field's values.
#pragma once

#include "program_process.hpp"

#include <kuv/script/testing/driver.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace ostrel::testing {

// The documents of the planner database, one JSON text a line.
inline std::string stored_documents(const std::filesystem::path& home) {
    const auto database = home / "data" / "dev.tamberly.kuv.app" / "ostrel-v1.sqlite";
    const auto answer = ChildProcess::run({"sqlite3", database.string(), "SELECT json FROM planner_document"},
                                          {.env = {}, .stdin_text = std::nullopt}, kWaitLimit);
    EXPECT_EQ(answer.status, 0) << answer.output;
    return answer.output;
}

// The values of one field of every stored document that has it.
inline std::vector<std::string> field_values(const std::string& stored, const std::string& field) {
    std::vector<std::string> values;
    std::size_t start = 0;
    for (std::size_t end = stored.find('\n'); end != std::string::npos; start = end + 1, end = stored.find('\n', start)) {
        const kuv::script::Json document = kuv::script::Json::parse(stored.substr(start, end - start));
        const kuv::script::Json* tips = document["fields"].contains(field) ? &document["fields"][field]["tips"] : nullptr;
        if (tips)
            for (const auto& [actor, value] : tips->items()) values.push_back(value.get<std::string>());
    }
    return values;
}

} // namespace ostrel::testing
