/*
 * Ties a title field's input rule to the note about its length limit through one shared signal:
 * the rule sets it on a change, and the note appears or goes as it is read.
 */
#include "views/title_input.hpp"

#include <ostrel/model/title_text.hpp>

#include <kuv/localization-ui/localized_text.hpp>
#include <kuv/pieces/dynamic.hpp>
#include <kuv/pieces/identifiers.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/reactive/owner.hpp>

namespace ostrel {

TitleInput::TitleInput() : m_cut(kuv::create_signal(kuv::current_owner(), false)) {}

kuv::InputRule TitleInput::rule() const {
    // Captures the signal rather than this object, so the rule does not depend on the TitleInput
    // staying alive.
    return [cut = m_cut](std::string_view shown, std::string_view changed) {
        TakenTitle taken = take_title_input(shown, changed);
        // Set on each change, so the next one that fits takes the note away.
        cut.set(taken.cut);
        return std::move(taken.text);
    };
}

kuv::AnyPieceBox TitleInput::limit_note(std::string element_id, std::function<bool()> still_meant) const {
    // still_meant is called, and so tracked, only while the cut flag is true.
    return kuv::erase(kuv::dynamic([cut = m_cut, still_meant] { return cut.get() && still_meant(); },
                                   [element_id = std::move(element_id)] {
                                       return kuv::label(kuv::localized(kuv::localization::LocalizedText("title_too_long")
                                                                            .arg("limit", max_title_bytes)))
                                                  .wrap()
                                                  .dim()
                                              | kuv::id(element_id);
                                   }));
}

} // namespace ostrel
