// The asynchronous results of remote-store operations: the pollable
// awaitables of the asynchronous layer.
//
// Dropping an awaitable abandons its operation.
#pragma once

#include <kuv/async/pollable.hpp>

namespace kuv::sync {

using async::Awaitable;
using async::Pollable;
using async::ready;
using async::Ready;

}  // namespace kuv::sync
