#include <ostrel/scene/edit_history.hpp>

#include <ostrel/model/fields.hpp>

#include <utility>

namespace ostrel {
namespace {

// The fields typed into key by key.
bool is_typed(std::string_view field_name) { return field_name == field::title || field_name == field::body; }

bool move_step(std::deque<EditStep>& from, std::deque<EditStep>& to, std::string EditStep::*left,
               std::string EditStep::*value, const EditHistory::Write& write) {
    if (from.empty()) return false;
    EditStep step = std::move(from.back());
    from.pop_back();
    if (write(step, step.*left, step.*value)) to.push_back(std::move(step));
    return true;
}

} // namespace

void EditHistory::record(EditStep step) {
    if (step.before == step.after) return;
    m_redo.clear();
    // Typing goes on from where the last step left the field: a value that
    // came by sync in between begins a step of its own, so undo never
    // writes over it.
    const bool continues = !std::exchange(m_sealed, false) && !m_undo.empty() && is_typed(step.field_name) &&
                           m_undo.back().id == step.id && m_undo.back().field_name == step.field_name &&
                           m_undo.back().after == step.before;
    if (continues) {
        m_undo.back().after = std::move(step.after);
        // Typed back to where it began: nothing is left to undo.
        if (m_undo.back().before == m_undo.back().after) m_undo.pop_back();
        return;
    }
    m_undo.push_back(std::move(step));
    if (m_undo.size() > kept_steps) m_undo.pop_front();
}

bool EditHistory::replay(HistoryDirection direction, const Write& write) {
    // Typing after an undo or a redo is a step of its own.
    m_sealed = true;
    if (direction == HistoryDirection::Undo) return move_step(m_undo, m_redo, &EditStep::after, &EditStep::before, write);
    return move_step(m_redo, m_undo, &EditStep::before, &EditStep::after, write);
}

bool EditHistory::can(HistoryDirection direction) const {
    return direction == HistoryDirection::Undo ? !m_undo.empty() : !m_redo.empty();
}

} // namespace ostrel
