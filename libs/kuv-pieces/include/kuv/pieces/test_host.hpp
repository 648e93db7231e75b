// The root of an application's test build: the application's own view, or,
// while a conformance run shows a test, that test's page. A page whose
// building fails leaves its message for the run, which fails the test.
//
//   config.root_view = [] { return kuv::test_host(my_app::root_view); };
#pragma once

#include <kuv/core/piece.hpp>

#include <functional>

namespace kuv {

// Installs itself as the conformance runs' test host; one per thread.
AnyPieceBox test_host(std::function<AnyPieceBox()> app_root);

} // namespace kuv
