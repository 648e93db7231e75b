// The planner's undo and redo of the user's edits. Each step is one field of
// one stored item, from the value it held to the value written: a title, the
// notes, a flag, a due date, the trash, completion. Typing into one text
// field is one step until another edit comes between. The scene records the
// steps and writes undo and redo through the store like any edit, so they
// are saved and synced; changes that arrive by sync are no steps. It is the
// only history of the item's fields: the editor's text fields keep none of
// their own, so undo and redo go back and forth through one list of steps.
// A step is written back only over the value it left: a value that came by
// sync meanwhile is never overwritten.
//
//   history.record({"a1", "star", "", "1"});
//   history.replay(HistoryDirection::Undo, write);   // writes "" where a1's star is still "1"
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

namespace ostrel {

enum class HistoryDirection : std::uint8_t { Undo, Redo };

struct EditStep {
    std::string id;
    std::string field_name;
    std::string before;
    std::string after;
    friend bool operator==(const EditStep&, const EditStep&) = default;
};

class EditHistory {
public:
    // The oldest steps go past this many.
    static constexpr std::size_t kept_steps = 200;

    // Records an edit the user made and forgets what could be redone. An
    // edit that changes nothing is no step.
    void record(EditStep step);

    // Writes the value the next step goes back (or forward) to, where the
    // field still holds `left`, the value the step left it with; the step
    // moves to the other side when `write` succeeded, and is dropped when it
    // did not (the field changed since, its item gone, the value refused),
    // so it never blocks the steps behind it. Answers whether there was a
    // step to write.
    using Write = std::function<bool(const EditStep& step, std::string_view left, std::string_view value)>;
    bool replay(HistoryDirection direction, const Write& write);

    [[nodiscard]] bool can(HistoryDirection direction) const;

private:
    std::deque<EditStep> m_undo;
    std::deque<EditStep> m_redo;
    bool m_sealed = false;
};

} // namespace ostrel
