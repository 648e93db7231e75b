// An operation a test completes by hand: it records the waker it was last
// polled with and counts its polls and drops.
//
//   auto gate = std::make_shared<Gate>();
//   auto op = gated(gate);       // pending
//   gate->value = 7;             // ready at the next poll
#pragma once

#include <kuv/async/pollable.hpp>

#include <memory>
#include <optional>

namespace kuv::async::testing {

struct Gate {
    std::optional<int> value;
    Waker waker;
    int polls = 0;
    int drops = 0;
};

class GateOp final : public Pollable<int> {
public:
    explicit GateOp(std::shared_ptr<Gate> gate) : m_gate(std::move(gate)) {}
    ~GateOp() override { ++m_gate->drops; }
    std::optional<int> poll(const Waker& waker) override {
        ++m_gate->polls;
        m_gate->waker = waker;
        return std::exchange(m_gate->value, std::nullopt);
    }

private:
    std::shared_ptr<Gate> m_gate;
};

inline Awaitable<int> gated(const std::shared_ptr<Gate>& gate) { return std::make_unique<GateOp>(gate); }

}  // namespace kuv::async::testing
