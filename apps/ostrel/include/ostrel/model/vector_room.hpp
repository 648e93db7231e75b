// Room in vectors that grow by a few entries at a time, and many new
// entries put in place at once: what the held documents, the listing and
// the item list's rows share.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace ostrel {

// The room a vector of `size` entries is given: the few added one at a time
// next (items captured, edits) do not copy it to one twice its size.
[[nodiscard]] inline std::size_t with_room(std::size_t size) { return size + size / 16 + 16; }

// Opens room for new values at `places` (ascending positions among the
// values held, each before the value there) and fills it with `joining(k)`
// for the k-th place. From the back, the values between two places move up
// as one block: none is read, so the cost is the moving.
template <class Value, class Joining>
void insert_at_places(std::vector<Value>& values, const std::vector<std::size_t>& places, Joining joining) {
    const std::size_t held = values.size();
    if (held + places.size() > values.capacity()) values.reserve(with_room(held + places.size()));
    values.resize(held + places.size());
    auto unplaced_end = values.begin() + static_cast<std::ptrdiff_t>(held);
    auto filled_from = values.end();
    for (std::size_t k = places.size(); k-- > 0;) {
        const auto place = values.begin() + static_cast<std::ptrdiff_t>(places[k]);
        filled_from = std::move_backward(place, unplaced_end, filled_from);
        *--filled_from = joining(k);
        unplaced_end = place;
    }
}

} // namespace ostrel
