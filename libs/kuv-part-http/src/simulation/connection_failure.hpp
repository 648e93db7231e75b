// The one error a simulated connection fails with, for exchanges and
// WebSockets alike.
#pragma once

#include <kuv/part-http/error.hpp>

namespace kuv::http::detail {

inline Error connection_failure() { return error::Io{"simulated connection failure"}; }

}  // namespace kuv::http::detail
