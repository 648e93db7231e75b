// A test body that runs its steps one after the other and ends with the
// first failure:
//
//   TestBody body = [](std::shared_ptr<TestDriver> driver) {
//       return run_in_order(std::move(driver), {test_step::Tap{"ok"}, test_step::AssertMissing{"dialog"}});
//   };
#pragma once

#include <kuv/automation/test_driver.hpp>

#include <memory>
#include <vector>

namespace kuv {

async::Flow<TestOutcome> run_in_order(std::shared_ptr<TestDriver> driver, std::vector<TestStep> steps);

} // namespace kuv
