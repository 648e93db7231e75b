// Small combinators for the client's operations: ready results, and steps that
// run only when the previous one succeeded.
#pragma once

#include <kuv/webdav/dav_client.hpp>

#include <type_traits>

namespace kuv::webdav {

template <class T>
DavOp<T> failed(DavError error) {
    return async::ready(DavResult<T>(std::unexpected(std::move(error))));
}

inline DavOp<void> done() { return async::ready(DavResult<void>()); }

inline DavOp<void> protocol_failure() { return failed<void>(dav_error::Protocol{}); }

// Runs `next` on the value of `op`; an error of `op` is the result.
template <class A, class Next>
auto and_then(DavOp<A> op, Next next) {
    using Result = std::conditional_t<std::is_void_v<A>, std::invoke_result<Next>, std::invoke_result<Next, A>>;
    using Op = typename Result::type;
    using B = typename Op::element_type::value_type::value_type;
    return async::then(std::move(op), [next = std::move(next)](DavResult<A> result) mutable -> Op {
        if (!result) return failed<B>(std::move(result.error()));
        if constexpr (std::is_void_v<A>) return next();
        else return next(std::move(*result));
    });
}

}  // namespace kuv::webdav
