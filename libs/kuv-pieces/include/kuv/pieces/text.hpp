// A displayable text: owned, or produced by a shared closure (read tracked
// by effects, so a localised text follows the active locale).
//
//   Text title = localized(LocalizedText("app_title"));
//   const NodeId node = create_child(parent, "kuv.label", props_with(title.get_untracked()));
//   bind_text(std::move(title), node, [](const std::string& text) { return label_update::Text{text}; }, Relayout::Yes);
#pragma once

#include <kuv/core/node_id.hpp>
#include <kuv/core/node_tree.hpp>
#include <kuv/localization-ui/localized_text.hpp>
#include <kuv/pieces/sources.hpp>

#include <functional>
#include <string>

namespace kuv {

using Text = Reactive<std::string>;

// Resolved in the active locale at every read.
Text localized(localization::LocalizedText request);

// How a new string becomes the node's update.
using TextUpdate = std::function<BuiltinUpdate(const std::string& text)>;

// Keeps one text property of a mounted node in step with `text`. The
// node's props already carry the text as it was when the node was made, so
// nothing is sent until the text changes; an owned text never changes and
// creates no effect. `relayout`: a change can change the node's size.
void bind_text(Text text, NodeId node, TextUpdate update, Relayout relayout);

} // namespace kuv
