/*
 * Keeps a registry of operations for each thread, keyed by kind and name, and runs the one that
 * matches a node's kind. Operations are shared, so one that is running stays alive even if it is
 * replaced meanwhile.
 */
#include <kuv/automation/piece_ops.hpp>
#include <kuv/base/borrow_cell.hpp>
#include <kuv/base/thread_slot.hpp>
#include <kuv/core/tree_ops.hpp>

#include <map>
#include <utility>

namespace kuv::piece_ops {
namespace {

using Key = std::pair<std::string, std::string>;
using Registry = std::map<Key, std::shared_ptr<const Operation>>;

struct PieceOperations {
    BorrowCell<Registry> registry{{}, "kuv: piece operations already in use"};
};

constinit thread_local ThreadSlot<PieceOperations> t_operations{
    "kuv: piece operations used after their thread's teardown"};

BorrowCell<Registry>& registry() { return t_operations.get().registry; }

} // namespace

void register_operation(std::string kind, std::string name, Operation operation) {
    auto shared = std::make_shared<const Operation>(std::move(operation));
    // Declared before the borrow so that it is destroyed after it: the old operation's destructor
    // may then use the registry.
    std::shared_ptr<const Operation> replaced;
    auto operations = registry().borrow();
    replaced = std::exchange((*operations)[Key{std::move(kind), std::move(name)}], std::move(shared));
}

std::shared_ptr<const Operation> lookup(std::string_view kind, std::string_view name) {
    auto operations = registry().borrow();
    const auto found = operations->find(Key{kind, name});
    return found == operations->end() ? nullptr : found->second;
}

bool dispatch(NodeId node, std::string_view name, std::string_view payload, Completion completion) {
    const auto kind = tree::node_kind(node);
    if (!kind) return false;
    // The borrow ends inside lookup, so the operation may itself register or look up others.
    const auto operation = lookup(*kind, name);
    // On this path the completion is dropped without being called.
    if (!operation) return false;
    (*operation)(node, payload, std::move(completion));
    return true;
}

} // namespace kuv::piece_ops
