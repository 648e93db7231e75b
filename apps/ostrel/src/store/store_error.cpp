/*
 * Lets a StoreError travel as a std::error_code: the category turns the code's number back into
 * the enum and takes its message from store_error_name.
 */
#include <ostrel/store/store_error.hpp>

#include <string>

namespace ostrel {

namespace {

class StoreErrorCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "planner"; }
    std::string message(int value) const override {
        // Checked before the cast, so 0 and foreign numbers get a name too. AlreadyOpen has to
        // stay the highest value, or later ones read as unknown.
        if (value < 1 || value > static_cast<int>(StoreError::AlreadyOpen)) return "planner.unknown";
        return std::string(store_error_name(static_cast<StoreError>(value)));
    }
};

} // namespace

std::string_view store_error_name(StoreError error) {
    switch (error) {
    case StoreError::Identity: return "planner.identity";
    case StoreError::Collision: return "planner.collision";
    case StoreError::ItemMissing: return "planner.item_missing";
    case StoreError::InvalidDocument: return "planner.invalid_document";
    case StoreError::Encoding: return "planner.encoding";
    case StoreError::TooLarge: return "planner.too_large";
    case StoreError::MissingTable: return "planner.missing_table";
    case StoreError::AlreadyOpen: return "planner.already_open";
    }
    return "planner.unknown";
}

const std::error_category& store_error_category() {
    // Categories compare by address, so all codes must share this one instance.
    static const StoreErrorCategory category;
    return category;
}

std::error_code make_error_code(StoreError error) { return {static_cast<int>(error), store_error_category()}; }

} // namespace ostrel
