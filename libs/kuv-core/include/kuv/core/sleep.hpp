// A future that completes once a delay has passed, through the delayed poster.
// Nothing is scheduled before the first poll; dropping it does not cancel the
// timer, which then fires into state it keeps alive.
#pragma once

#include <kuv/core/task.hpp>

#include <chrono>
#include <cstdint>
#include <memory>

namespace kuv {

class Sleep final : public Future {
public:
    explicit Sleep(std::uint32_t delay_ms);
    Poll poll(Context& cx) override;

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
    std::uint32_t m_delay_ms;
    bool m_started = false;
};

inline Sleep sleep(std::uint32_t delay_ms) { return Sleep(delay_ms); }
inline Sleep sleep(std::chrono::milliseconds delay) { return Sleep(static_cast<std::uint32_t>(delay.count())); }

} // namespace kuv
