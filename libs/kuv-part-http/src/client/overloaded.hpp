// Visitor built from lambdas, for std::visit over the layer's variants.
#pragma once

namespace kuv::http::detail {

template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};

}  // namespace kuv::http::detail
