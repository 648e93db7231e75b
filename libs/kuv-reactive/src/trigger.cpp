// A trigger is a signal node holding a change counter.
#include <kuv/reactive/signal.hpp>
#include <kuv/reactive/trigger.hpp>

#include <cstdint>

namespace kuv {

Trigger::Trigger(CreationSite site) : m_key(Signal<std::uint64_t>(0, site).key()), m_site(site) {}

void Trigger::track() const { kuv::track(m_key); }

void Trigger::notify() const {
    Signal<std::uint64_t>::from_key(m_key, m_site).update([](std::uint64_t& count) { ++count; });
}

} // namespace kuv
