// A frame scheduler without a display, for tests of frame ticks.
//
// Like a toolkit's scheduler it keeps each scheduled tick in the framework's
// tick-callback table and cancels it when its handle is dropped; the test
// fires ticks by hand with the frame time it wants.
#pragma once

#include <kuv/frame/frame.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace kuv::testing {

class HeadlessFrameScheduler final : public frame::FrameScheduler {
public:
    struct Request {
        NodeId window;
        std::uint64_t id = 0;
        bool fired = false;
        // The handle was dropped before the tick fired.
        bool withdrawn = false;
    };

    frame::TickHandle schedule(NodeId window, frame::TickCallback tick) override;

    // Every tick scheduled so far, oldest first.
    const std::vector<Request>& requests() const { return *m_requests; }
    // The requests neither fired nor withdrawn.
    std::size_t pending() const;
    // Fires the request at `index` (again, if the test wants to).
    void fire(std::size_t index, FrameEvent event);
    // Fires the newest request with the frame time.
    void fire_latest(double time);

private:
    std::shared_ptr<std::vector<Request>> m_requests = std::make_shared<std::vector<Request>>();
};

} // namespace kuv::testing
