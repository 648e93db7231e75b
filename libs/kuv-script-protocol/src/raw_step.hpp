// A step whose tag has been read and whose other members (object shape) or
// elements (array shape) are set aside, in order of appearance, for the
// operation's record reader.
#pragma once

#include <kuv/script-protocol/step.hpp>

#include <expected>
#include <string>
#include <utility>
#include <vector>

namespace kuv::script {

struct RawStep {
    enum class Shape { object, array };
    StepOp op = 0;
    Shape shape = Shape::object;
    std::vector<std::pair<std::string, Json>> members;
    std::vector<Json> elements;
};

// Builds the operation's record from the set-aside members or elements.
std::expected<Step, std::string> decode_raw_step(const RawStep& raw);

} // namespace kuv::script
