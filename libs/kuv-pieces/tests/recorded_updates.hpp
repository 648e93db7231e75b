// What the pieces under test sent to their nodes, and bindings that count
// their writes.
#pragma once

#include <kuv/pieces/sources.hpp>
#include <kuv/reactive/signal.hpp>
#include <kuv/tree/testing/headless_tree.hpp>

#include <utility>
#include <vector>

namespace kuv::testing {

// A modifier as the tree got it: the update and whether it asked for layout.
template <class Update>
struct Sent {
    Update update;
    bool relayout = false;
    friend bool operator==(const Sent&, const Sent&) = default;
};

// The modifiers of type `Update` sent so far, in order; the record forgets
// every modifier it held.
template <class Update>
std::vector<Sent<Update>> take_sent(HeadlessTree::Record& record) {
    std::vector<Sent<Update>> out;
    for (std::size_t i = 0; i < record.modifiers.size(); ++i) {
        if (const auto* update = record.modifiers[i].second.template get<Update>()) {
            out.push_back({*update, i < record.modifier_layouts.size() && record.modifier_layouts[i]});
        }
    }
    record.modifiers.clear();
    record.modifier_layouts.clear();
    return out;
}

template <class Update>
std::vector<Update> take_updates(HeadlessTree::Record& record) {
    std::vector<Update> out;
    for (auto& sent : take_sent<Update>(record)) out.push_back(std::move(sent.update));
    return out;
}

// A binding over `signal` that appends every value written to `writes`.
template <class T>
Binding<T> counted_binding(Signal<T> signal, std::vector<T>& writes) {
    auto binding = Binding<T>::of(signal);
    binding.write = [signal, &writes](T value) {
        writes.push_back(value);
        signal.set(std::move(value));
    };
    return binding;
}

} // namespace kuv::testing
