// Where a renderer reports the outcome of a request to capture the next
// painted frame, and where the requester polls for it.
//
//   auto slot = std::make_shared<kuv::CaptureSlot>();
//   slot->begin(7);                      // the requester
//   slot->complete(7, png_bytes);        // the renderer, after the paint
//   if (auto state = slot->poll(); state.is_ready()) use(state.bytes());
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace kuv {

class CaptureState final {
public:
    enum class Kind : std::uint8_t { None, Pending, Ready };

    static CaptureState none() { return CaptureState(Kind::None, {}); }
    static CaptureState pending() { return CaptureState(Kind::Pending, {}); }
    static CaptureState ready(std::vector<std::uint8_t> bytes) { return CaptureState(Kind::Ready, std::move(bytes)); }

    Kind kind() const { return m_kind; }
    bool is_ready() const { return m_kind == Kind::Ready; }
    // The result of a ready capture; empty otherwise.
    const std::vector<std::uint8_t>& bytes() const { return m_bytes; }

    friend bool operator==(const CaptureState&, const CaptureState&) = default;

private:
    CaptureState(Kind kind, std::vector<std::uint8_t> bytes) : m_kind(kind), m_bytes(std::move(bytes)) {}
    Kind m_kind;
    std::vector<std::uint8_t> m_bytes;
};

// Used on one thread; share it between requester and renderer with a
// shared_ptr.
class CaptureSlot final {
public:
    // Starts request `id`, dropping any earlier result. Refused (false,
    // nothing changes) when `id` is the current request, pending or done.
    bool begin(std::uint32_t id);

    // Finishes the pending request `id` with its result, or without one.
    // A late completion, or one for another request, is ignored.
    void complete(std::uint32_t id, std::optional<std::vector<std::uint8_t>> result);

    // The result stays in the slot; every poll gets a copy.
    CaptureState poll() const;

private:
    CaptureState m_state = CaptureState::none();
    std::optional<std::uint32_t> m_request;
};

} // namespace kuv
