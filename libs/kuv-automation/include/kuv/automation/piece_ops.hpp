// Operations that a piece kind offers to automation, such as evaluating a
// script in a web view. An operation is registered per (piece kind,
// operation name) on the calling thread; the automation finds it by the kind
// of the node it targets. Nothing in the framework registers one yet, so a
// lookup answers none and a dispatch false unless a piece has registered.
#pragma once

#include <kuv/base/once_fn.hpp>
#include <kuv/core/node_id.hpp>

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace kuv::piece_ops {

// Called at most once, on the UI thread, with the result text or an error message.
using Completion = OnceFn<void(std::expected<std::string, std::string>)>;
using Operation = std::function<void(NodeId node, std::string_view payload, Completion completion)>;

// Registers or replaces the operation of the kind under the name.
void register_operation(std::string kind, std::string name, Operation operation);

// The operation whose kind and name equal these byte for byte, else null.
std::shared_ptr<const Operation> lookup(std::string_view kind, std::string_view name);

// Calls the operation of the node's piece kind with the payload and the
// completion and answers true; without a kind or an operation, drops the
// completion uncalled and answers false.
bool dispatch(NodeId node, std::string_view name, std::string_view payload, Completion completion);

} // namespace kuv::piece_ops
