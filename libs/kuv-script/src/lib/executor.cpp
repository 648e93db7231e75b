// One attempt of a step's operation. Each operation is one short,
// non-blocking try: it acts and answers, or answers a failure whose
// retryable flag says whether waiting can help.
#include "elements.hpp"

#include <kuv/script/engine.hpp>
#include <kuv/script/memory.hpp>

#include <kuv/core/tree_access.hpp>
#include <kuv/element-ids/element_id.hpp>
#include <kuv/script-protocol/catalog.hpp>

#include <fmt/format.h>

namespace kuv::script {
namespace {

Response answer_of(std::expected<void, Response> outcome) {
    return outcome ? Response::success() : std::move(outcome.error());
}

Response id_catalog() {
    const auto catalog = ElementIdCatalog::get([] { return element_id::registry(); });
    if (!catalog) return Response::error(catalog.error(), false);
    Response answer = Response::success();
    answer.data = (*catalog)->to_value();
    return answer;
}

Response id_mounted() {
    Response answer = Response::success();
    answer.data = Json(with_tree([](NodeTree& nodes) { return nodes.element_ids(); }));
    return answer;
}

struct Executor {
    Response operator()(const op::IdCatalog&) const { return id_catalog(); }
    Response operator()(const op::IdMounted&) const { return id_mounted(); }
    Response operator()(const op::WaitFor& step) const { return answer_of(detail::require_visible_frame(step.id)); }
    Response operator()(const op::WaitIdle&) const { return answer_of(detail::settled()); }
    Response operator()(const op::MemoryUsage& step) const { return memory_usage(step.fail_if_above); }
    Response operator()(const op::MemoryWatch&) const {
        return Response::error("memory_watch requires a transport connection", false);
    }
    template <class Record>
    Response operator()(const Record&) const {
        return Response::error(fmt::format("the step {} is not supported by this program", Record::op), false);
    }
};

}  // namespace

Response execute_step(Step step, std::uint32_t) { return std::visit(Executor{}, step.record()); }

}  // namespace kuv::script
