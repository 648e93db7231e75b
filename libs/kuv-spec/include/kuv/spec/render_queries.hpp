// Small questions renderers and the automation engine ask before they act:
// whether a node takes key or text input natively, whether every embedding
// host has painted its pending frame, and where a text selection really lies.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

namespace kuv {

// Per-thread sets of node keys (`NodeId::packed`) whose native widgets
// handle key input, and text input, themselves. Empty until a renderer
// marks a node.
void spec_mark_key_input(std::uint64_t node);
void spec_mark_text_input(std::uint64_t node);
bool spec_set_contains(std::uint64_t node);  // the key-input set
bool spec_sets_contain_both(std::uint64_t node);
// When the node is removed.
void spec_sets_forget(std::uint64_t node);

// A probe answers true when its host has no frame pending. Process-wide;
// probes run without the list's lock held, so one may add another.
void add_host_frame_probe(std::function<bool()> probe);
// True when every probe, asked in order, answers true (and with none).
bool host_frames_settled();

// Both ends (in characters) limited to the text's length, smaller first.
std::pair<std::uint64_t, std::uint64_t> clamp_selection(std::uint64_t start, std::uint64_t end, std::string_view text);

} // namespace kuv
