// A broken invariant of the framework: thrown where an operation must not go
// on, caught only at toolkit callback boundaries and where containment is
// explicitly part of an operation's contract.
#pragma once

#include <stdexcept>
#include <string>

namespace kuv {

class Panic : public std::logic_error {
public:
    explicit Panic(const std::string& message) : std::logic_error(message) {}
    explicit Panic(const char* message) : std::logic_error(message) {}
};

} // namespace kuv
