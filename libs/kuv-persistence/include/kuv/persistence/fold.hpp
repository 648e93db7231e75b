// Text helpers shared by the SQL layer and the code that compares texts in
// memory the same way SQL does.
//
// Case folding is ICU's root lower-case mapping, which applies the final-sigma
// rule; invalid UTF-8 is first repaired with U+FFFD (one per maximal invalid
// subsequence, as ICU substitutes), so SQL and memory fold alike.
#pragma once

#include <string>
#include <string_view>

namespace kuv::persistence {

// The full Unicode lower-case mapping of the text (a capital sigma that ends
// a word becomes the final small sigma); invalid UTF-8 is repaired first.
// The SQL function kuv_fold applies the same mapping.
std::string fold_case(std::string_view text);

} // namespace kuv::persistence
