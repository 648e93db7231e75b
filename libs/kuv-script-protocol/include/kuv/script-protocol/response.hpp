// One answer of the automation connection, written as one compact JSON line:
// "ok", "retryable" and "screenshot_unsupported" always, the other members
// only when set.
//
//   Response::error("no element \"ok\"", true).serialize(line);
//   // {"ok":false,"error":"no element \"ok\"","retryable":true,"screenshot_unsupported":false}
//
// Writing an answer cannot fail, so no fallback line is ever needed.
#pragma once

#include <kuv/script-protocol/json_text.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kuv::script {

// How a successful step used a declared element identifier.
enum class IdEvidenceClass : std::uint8_t { interaction = 0, assertion = 1, observed = 2, negative = 3 };

struct IdEvidence {
    std::string family;
    IdEvidenceClass use_class = IdEvidenceClass::interaction;
};

// One memory reading: "bytes" (null when none was available) and "metric".
struct MemorySample {
    std::optional<std::uint64_t> bytes;
    std::string metric = "resident_set";

    void serialize(std::string& out) const;
};

struct Response {
    std::vector<IdEvidence> id_evidence;
    bool ok = false;
    std::optional<std::string> error_text;
    bool retryable = false;
    std::optional<std::string> png_base64;
    bool screenshot_unsupported = false;
    std::optional<std::uint32_t> capture_revision;
    std::optional<bool> fast_animations;
    std::optional<Json> data;
    std::optional<MemorySample> memory_sample;
    bool main_thread_stalled = false;
    // Asks the engine to retry a retryable failure after 16 ms instead of
    // 100 ms; never written.
    bool fast_retry = false;

    static Response success() {
        Response answer;
        answer.ok = true;
        return answer;
    }
    static Response error(std::string text, bool retryable);

    // Appends the answer's JSON text, members in the protocol's order.
    void serialize(std::string& out) const;
    // The answer as one line: its JSON text and a line feed.
    std::string to_line() const;
};

} // namespace kuv::script
