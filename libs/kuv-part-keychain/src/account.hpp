// The rules on account names and lookup reasons.
#pragma once

#include <string_view>

namespace kuv::keychain::detail {

// 1 to 128 bytes of UTF-8 without control characters (U+0000–U+001F, U+007F–U+009F).
bool is_valid_account(std::string_view account);

// Empty or white space only (Unicode White_Space).
bool is_blank(std::string_view reason);

}  // namespace kuv::keychain::detail
