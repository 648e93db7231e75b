// What the renderer remembers of a label node's widget: the whole
// description of its text, so one group can change and the rest be shown
// again.
#pragma once

#include <kuv/spec/color.hpp>
#include <kuv/spec/font.hpp>
#include <kuv/spec/label_props.hpp>
#include <kuv/spec/text_run.hpp>

#include <optional>
#include <string>
#include <vector>

namespace kuv::gtk::text {

struct LabelRecord {
    LabelFont font;  // kind 6 (13 points), scale 1, the style's own weight
    std::string text;
    std::optional<std::vector<TextRun>> runs;  // none: a plain text
    LabelLayout layout;
    std::optional<Color> color;
    bool wrap = false;
    friend bool operator==(const LabelRecord&, const LabelRecord&) = default;
};

} // namespace kuv::gtk::text
