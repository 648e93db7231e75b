#include "toolkit_state.hpp"

#include <kuv/toolkit-gtk/event_delivery.hpp>

namespace kuv::gtk {

void set_event_sink(EventSink sink) {
    auto replaced = std::make_shared<const EventSink>(std::move(sink));
    {
        auto slot = detail::toolkit_state().event_sink.borrow();
        std::swap(*slot, replaced);
    }
    // The old sink is released here, outside the borrow: its captures may reach back.
}

void deliver_event(std::uint64_t node_key, Event event) {
    std::shared_ptr<const EventSink> sink = *detail::toolkit_state().event_sink.borrow();
    if (!sink || !*sink) return;
    (*sink)(node_key, std::move(event));
}

} // namespace kuv::gtk
