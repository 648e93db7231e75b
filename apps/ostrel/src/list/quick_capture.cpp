// Quick capture: a field and an Add button that create a task in the
// current destination; the field keeps its text until the store has it.
#include "list/list_pieces.hpp"
#include "views/title_input.hpp"

#include <ostrel/views/item_list.hpp>

#include <kuv/base/utf8.hpp>
#include <kuv/pieces/button.hpp>
#include <kuv/pieces/container.hpp>
#include <kuv/pieces/group.hpp>
#include <kuv/pieces/inputs.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/spec/symbol.hpp>

namespace ostrel {

void quick_capture_submit(const kuv::Signal<std::string>& capture, const Scene& scene) {
    const std::string text = capture.get_untracked();
    const std::string_view title = kuv::utf8::trim(text);
    if (title.empty()) return;
    scene.create_item(DocumentKind::Task, title);
    if (scene.error.get_untracked().empty()) capture.set(std::string());
}

namespace list {

kuv::AnyPieceBox quick_capture_bar(kuv::Signal<std::string> capture, std::function<void()> submit) {
    const TitleInput title;
    auto bar = kuv::row({8.0, kuv::CrossAlignment::Centre},
                        // What it takes becomes a title: pasted lines show as the one line kept.
                        kuv::TextField::of(capture)
                                .input_rule(title.rule())
                                .placeholder(kuv::localized(kuv::localization::LocalizedText("quick_capture")))
                                .on_submit(submit)
                            | kuv::id("quick_capture") | kuv::fill(kuv::FillAxis::Horizontal),
                        kuv::button(kuv::localized(kuv::localization::LocalizedText("add")), submit)
                                .icon(kuv::ButtonIcon{kuv::Symbol::Add})
                            | kuv::id("capture"));
    // The note goes with the text it was about, once that is captured.
    return kuv::erase(kuv::column({.spacing = 4}, std::move(bar),
                                  title.limit_note("capture_limit", [capture] { return !capture.get().empty(); })));
}

} // namespace list
} // namespace ostrel
