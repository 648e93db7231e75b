// Visitor built from lambdas, for std::visit over a variant.
//
//   std::visit(kuv::Overloaded{[](const A&) { ... }, [](const B&) { ... }}, value);
#pragma once

namespace kuv {

template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};

}  // namespace kuv
