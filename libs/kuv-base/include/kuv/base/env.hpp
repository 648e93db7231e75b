// Reading the process environment. Values are read anew on every call, so a
// variable changed during the run changes later answers.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kuv::env {

// The raw value (any bytes), or none when unset.
std::optional<std::string> get(const std::string& name);

// The value when it is set and valid UTF-8, else none.
std::optional<std::string> get_text(const std::string& name);

// How code that must be testable over many environments reads variables.
using Reader = std::function<std::optional<std::string>(const std::string& name)>;

// A reader over the real process environment.
Reader process_reader();

} // namespace kuv::env
