/*
 * Turns a reading of the process's resident memory into a step answer, with an optional limit
 * deciding between success and error. The same message goes to the log and into the answer's JSON
 * data, which is attached on failure too.
 */
#include <kuv/script/memory.hpp>

#include <kuv/base/log.hpp>
#include <kuv/core/exit_report.hpp>

#include <fmt/format.h>

namespace kuv::script {
namespace {

constexpr std::string_view metric = "resident_set";

std::string size_text(std::uint64_t bytes) {
    // Megabytes are decimal: 1500000 bytes prints as 1.50 MB (1500000 bytes).
    return fmt::format("{:.2f} MB ({} bytes)", static_cast<double>(bytes) / 1e6, bytes);
}

}  // namespace

Response memory_usage(std::optional<std::uint64_t> limit_bytes) {
    const auto reading = resident_memory();
    std::string message = fmt::format("Memory usage: {} [{}]", reading ? size_text(*reading) : "unavailable", metric);
    if (limit_bytes) message += fmt::format("; limit {}", size_text(*limit_bytes));

    Response answer = Response::success();
    // A missing reading fails even without a limit. A reading equal to the limit passes.
    if (!reading) answer = Response::error(message + "; cannot measure current app memory", false);
    else if (limit_bytes && *reading > *limit_bytes) answer = Response::error(message + "; exceeds limit", false);

    Json data = Json::object();
    data["bytes"] = reading ? Json(*reading) : Json(nullptr);
    data["limit_bytes"] = limit_bytes ? Json(*limit_bytes) : Json(nullptr);
    data["message"] = message;
    data["metric"] = metric;
    answer.data = std::move(data);
    log::info("kuv_script::memory", "{}", message);
    return answer;
}

MemorySample memory_sample() { return MemorySample{resident_memory(), std::string(metric)}; }

}  // namespace kuv::script
