// The web_eval step: a script sent to a web view piece, whose answer comes
// back later on the main thread. Attempts never wait: the first sends the
// script and answers "awaiting the engine"; a later attempt of the same step
// finds the result in the pending table and checks it.
#include "elements.hpp"
#include "steps.hpp"

#include <kuv/automation/piece_ops.hpp>
#include <kuv/script-protocol/json_text.hpp>

#include <fmt/format.h>

#include <map>
#include <memory>
#include <utility>

namespace kuv::script::detail {
namespace {

using EvalResult = std::optional<std::expected<std::string, std::string>>;

struct PendingEvaluation {
    std::shared_ptr<EvalResult> result;  // shared with the engine's reply
    std::uint32_t polls = 0;
};

// Pending attempts polled more often than this send the script again.
constexpr std::uint32_t max_pending_polls = 25;

// Keyed by (element identifier, script); main thread only.
std::map<std::pair<std::string, std::string>, PendingEvaluation>& pending_evaluations() {
    static std::map<std::pair<std::string, std::string>, PendingEvaluation> table;
    return table;
}

// A JSON string result compares by its content; anything else as written.
std::string result_text(const std::string& raw) {
    const Json parsed = Json::parse(raw, nullptr, false);
    if (!parsed.is_discarded() && parsed.is_string()) return parsed.get<std::string>();
    return raw;
}

}  // namespace

Response web_eval(const op::WebEval& step) {
    const auto node = resolve_element(step.id);
    if (!node) return node.error();
    const std::string id = script::quoted(step.id);
    const Response awaiting = Response::error(fmt::format("web_eval {}: awaiting the engine", id), true);
    auto& table = pending_evaluations();
    const auto key = std::pair{step.id, step.script};

    auto entry = table.find(key);
    if (entry == table.end()) {
        auto result = std::make_shared<EvalResult>();
        const bool sent = piece_ops::dispatch(*node, "kuv.webview.eval", step.script,
                                              [result](std::expected<std::string, std::string> answer) {
                                                  *result = std::move(answer);
                                              });
        if (!sent)
            return Response::error(
                fmt::format("web_eval {}: not a web view (or no webview piece registered an evaluator)", id), false);
        table.emplace(key, PendingEvaluation{std::move(result), 0});
        return awaiting;
    }
    if (!*entry->second.result) {
        if (++entry->second.polls > max_pending_polls) table.erase(entry);
        return awaiting;
    }
    const auto answer = std::move(**entry->second.result);
    table.erase(entry);
    if (!answer) return Response::error(fmt::format("web_eval {}: {}", id, answer.error()), true);

    const std::string result = result_text(*answer);
    if (step.contains && result.find(*step.contains) == std::string::npos)
        return Response::error(fmt::format("web_eval {}: result {} does not contain {}", id, script::quoted(result),
                                           script::quoted(*step.contains)),
                               true);
    if (step.text && result != *step.text)
        return Response::error(
            fmt::format("web_eval {}: result {}, expected {}", id, script::quoted(result), script::quoted(*step.text)),
            true);
    return Response::success();
}

}  // namespace kuv::script::detail
