// How much memory the program uses: the resident set size, answered once
// ("memory_usage", optionally against a limit) or sampled on the automation
// connection ("memory_watch").
#pragma once

#include <kuv/script-protocol/response.hpp>

#include <cstdint>
#include <optional>

namespace kuv::script {

// The "memory_usage" answer: the reading with its message, a failure when it
// is above the limit or cannot be taken.
Response memory_usage(std::optional<std::uint64_t> limit_bytes);

// One reading, labelled "resident_set".
MemorySample memory_sample();

}  // namespace kuv::script
