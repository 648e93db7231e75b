// What a field that takes a title shares: the rule that takes typed and
// pasted text as a title (`take_title_input`), and a note that names the
// limit while the limit cut away what was put in, so nothing is cut without
// a word.
//
//   const TitleInput title;
//   kuv::TextField(binding).input_rule(title.rule());
//   title.limit_note("title_limit", [] { return true; });
#pragma once

#include <kuv/core/piece.hpp>
#include <kuv/pieces/inputs.hpp>
#include <kuv/reactive/signal.hpp>

#include <functional>
#include <string>

namespace ostrel {

class TitleInput {
public:
    // Made under the current owner.
    TitleInput();

    // The field's input rule: notes whether the limit cut the change.
    [[nodiscard]] kuv::InputRule rule() const;
    // Shown while the last change was cut and `still_meant` holds (tracked).
    [[nodiscard]] kuv::AnyPieceBox limit_note(std::string element_id, std::function<bool()> still_meant) const;
    // The note goes: another item opened, or the field was emptied.
    void forget_cut() const { m_cut.set(false); }

private:
    kuv::Signal<bool> m_cut;
};

} // namespace ostrel
