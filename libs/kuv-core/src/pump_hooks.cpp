/*
 * Holds the hooks through which other parts plug into the event pump: one route per event kind,
 * steps per pass point, a translation and a gesture recogniser. Parts register at startup, and the
 * pump reads the table through the detail functions.
 */
#include <kuv/base/panic.hpp>
#include <kuv/core/pump_hooks.hpp>

#include <array>

namespace kuv::pump {
namespace {

// Filled while the program starts, read-only afterwards.
struct Hooks {
    std::array<EventRoute, std::variant_size_v<EventPayload>> routes{};
    std::array<std::vector<void (*)()>, 3> steps;
    Translation translation = nullptr;
    std::optional<Recogniser> recogniser;
};

Hooks& hooks() {
    // Built on first use, so registrations made by static initialisers find it ready whatever
    // their order.
    static Hooks table;
    return table;
}

} // namespace

void route(EventKind kind, EventRoute route) {
    auto& slot = hooks().routes[static_cast<std::size_t>(kind)];
    if (slot) throw Panic("kuv: an event kind routed twice");
    slot = route;
}

// Steps at one point run in the order they were added.
void at_pass(PassPoint point, void (*step)()) { hooks().steps[static_cast<std::size_t>(point)].push_back(step); }

void translate_with(Translation translation) {
    if (hooks().translation) throw Panic("kuv: a second event translation");
    hooks().translation = translation;
}

void recognise_with(const Recogniser& recogniser) {
    if (hooks().recogniser) throw Panic("kuv: a second gesture recogniser");
    hooks().recogniser = recogniser;
}

namespace detail {

EventRoute route_of(EventKind kind) { return hooks().routes[static_cast<std::size_t>(kind)]; }

void run_pass_steps(PassPoint point) {
    for (const auto step : hooks().steps[static_cast<std::size_t>(point)]) step();
}

Translation translation() { return hooks().translation; }

const Recogniser* recogniser() {
    const auto& recogniser = hooks().recogniser;
    // The pointer refers to the table itself and is null while none is registered.
    return recogniser ? &*recogniser : nullptr;
}

} // namespace detail

} // namespace kuv::pump
