/*
 * Holds one capture request at a time: a new id resets the slot to pending, and the first result
 * for that id settles what polling returns.
 */
#include <kuv/spec/capture_slot.hpp>

namespace kuv {

bool CaptureSlot::begin(std::uint32_t id) {
    if (m_request == id) return false;
    m_state = CaptureState::pending();
    m_request = id;
    return true;
}

void CaptureSlot::complete(std::uint32_t id, std::optional<std::vector<std::uint8_t>> result) {
    // Drops results for a replaced id and repeats for a settled one.
    if (m_request != id || m_state.kind() != CaptureState::Kind::Pending) return;
    m_state = result ? CaptureState::ready(std::move(*result)) : CaptureState::none();
}

CaptureState CaptureSlot::poll() const { return m_state; }

} // namespace kuv
