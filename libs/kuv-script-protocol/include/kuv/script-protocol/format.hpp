// The kuvscript document: a YAML text that lists steps under "flow", each
// entry mapping the op name to the step's other members (nulls dropped), or
// to null when none remain.
//
//   flow:
//   - tap:
//       id: quick_capture
//       if_present: false
//       modifiers: []
//       repeat: 1
//   - wait_idle: null
//
// The writer is the system's own block YAML: sequences start "- " at the
// indentation of their key, nested collections indent by two, and strings
// other than plain identifiers are double-quoted, so "yes", "1" and "a: b" read
// back as strings. Tests read the document back with yaml-cpp.
#pragma once

#include <kuv/script-protocol/json_text.hpp>
#include <kuv/script-protocol/step.hpp>

#include <span>
#include <string>
#include <vector>

namespace kuv::script::format {

struct ScriptStep {
    Step step;
    // Further members carried over from a step's source text; a null among
    // them stays in the entry.
    Json extra_keys = Json::object();

    // The step's members over the extra keys.
    Json to_value() const;
    // {op_name: remaining members or null}.
    Json flow_entry() const;
};

struct ScriptDocument {
    std::vector<ScriptStep> steps;
    Json header_keys = Json::object();
    bool stop_on_failure = false;

    std::string to_yaml() const;
};

// The members of a step's JSON form as an object (the op included).
Json step_to_object(const Step& step);

// The recorder's document: the steps, no header keys, no "on_failure".
std::string write_document(std::span<const Step> steps);

// Renders an object as block-style YAML: mappings in member order, each
// sequence item on its own line starting with "- " at the indentation of the
// key that holds the sequence, nested collections indented by two. Strings
// that YAML could read as anything else are double-quoted.
std::string to_block_yaml(const Json& document);

} // namespace kuv::script::format
