// The small inline markdown dialect of labels: **bold** or __bold__, *italic*
// or _italic_, `code`, ~~strikethrough~~ and [text](target) links, with a
// backslash before ASCII punctuation keeping it literal. No blocks: line
// breaks pass through. The result is the text to display and the runs that
// style it, validated and rendered like any other runs.
//
//   auto styled = kuv::markdown_to_runs("Read **this** [now](https://example.org)", kuv::TextFont::named(6));
//   // styled.text == "Read this now"
#pragma once

#include <kuv/spec/text_run.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace kuv {

struct StyledText {
    std::string text;
    std::vector<TextRun> runs;

    friend bool operator==(const StyledText&, const StyledText&) = default;
};

// Runs are ordered by start, never overlap and lie within the text; plain
// stretches get none. Delimiters open a span anywhere (no word-boundary rule);
// one without its closing partner stays in the text. A link whose target is
// not http, https or mailto keeps its text but links nowhere. Invalid UTF-8
// in the source is shown as U+FFFD. Time is linear in the source length.
StyledText markdown_to_runs(std::string_view source, const TextFont& base_font);

} // namespace kuv
