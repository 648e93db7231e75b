// The framework state's record of the running conformance test.
#pragma once

#include <kuv/base/borrow_cell.hpp>
#include <kuv/core/conformance.hpp>

namespace kuv::detail {

// Each cell starts out holding nothing, and its message names the record that was borrowed twice.
struct ConformanceState {
    BorrowCell<std::optional<std::string>> note{{}, "kuv: conformance note already in use"};
    // No vector and an empty vector are different states: the second is a list without entries.
    BorrowCell<std::optional<std::vector<std::string>>> opened_urls{{}, "kuv: opened-URL capture already in use"};
    BorrowCell<std::optional<std::vector<std::string>>> announcements{{}, "kuv: announcement capture already in use"};
    BorrowCell<std::optional<TestRecord>> current{{}, "kuv: current conformance test already in use"};
    // Shared, so a holder of the pointer can call the function after releasing the cell.
    BorrowCell<std::shared_ptr<const std::function<void()>>> reset{{}, "kuv: conformance reset already in use"};
};

} // namespace kuv::detail
