// Driving the interface from KUV_AUTODRIVE without the automation server:
// steps separated by ";", each "<element id>:<verb>[:<value>]" (verbs tap,
// drag, text, press, value, toggle, select) or "shot:<path>" for a PNG of
// the main window. Every step runs within one call, each step's events
// handled before the next starts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kuv::autodrive {

struct Step {
    std::string target;
    std::optional<std::string> verb;
    std::optional<std::string> value;
    friend bool operator==(const Step&, const Step&) = default;
};

// Steps split at ";" (empty ones skipped, nothing trimmed), fields at the
// first two ":".
std::vector<Step> parse(std::string_view steps);

void run(std::string_view steps);

} // namespace kuv::autodrive
