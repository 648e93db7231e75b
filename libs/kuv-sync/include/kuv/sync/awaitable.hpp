// The asynchronous results of remote-store operations: an object that the
// caller's task polls with its waker until it yields a value. The waker is
// called whenever the operation has progressed; the task then polls again.
#pragma once

#include <kuv/async/oneshot_slot.hpp>

#include <memory>
#include <optional>

namespace kuv::sync {

template <class T>
class Pollable {
public:
    virtual ~Pollable() = default;
    // The value once ready; none while pending (the waker is kept, replacing an earlier one).
    virtual std::optional<T> poll(const async::Waker& waker) = 0;
};

// Dropping it abandons the operation at its current step.
template <class T>
using Awaitable = std::unique_ptr<Pollable<T>>;

// An awaitable that is ready at once.
template <class T>
class Ready final : public Pollable<T> {
public:
    explicit Ready(T value) : m_value(std::move(value)) {}
    std::optional<T> poll(const async::Waker&) override { return std::exchange(m_value, std::nullopt); }

private:
    std::optional<T> m_value;
};

template <class T>
Awaitable<T> ready(T value) {
    return std::make_unique<Ready<T>>(std::move(value));
}

}  // namespace kuv::sync
