// A signal without a payload: effects that track it re-run when it is notified.
//
//   kuv::Trigger changed;
//   kuv::create_effect([=] { changed.track(); redraw(); });
//   changed.notify();
#pragma once

#include <kuv/reactive/key.hpp>

namespace kuv {

class Trigger {
public:
    // Created under the current owner.
    explicit Trigger(CreationSite site = {});

    // Subscribes the current observer.
    void track() const;
    // Notifies everything that tracked the trigger; nothing once disposed.
    void notify() const;

    ReactiveKey key() const noexcept { return m_key; }
    const CreationSite& site() const noexcept { return m_site; }

private:
    ReactiveKey m_key;
    CreationSite m_site;
};

} // namespace kuv
