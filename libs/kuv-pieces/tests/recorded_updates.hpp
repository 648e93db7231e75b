// What the pieces under test sent to their nodes, and bindings that count
// their writes.
#pragma once

#include <kuv/pieces/sources.hpp>
#include <kuv/reactive/signal.hpp>
#include <kuv/tree/testing/headless_tree.hpp>

#include <utility>
#include <vector>

namespace kuv::testing {

// The modifiers of type `Update` sent so far, in order; the record forgets
// every modifier it held.
template <class Update>
std::vector<Update> take_updates(HeadlessTree::Record& record) {
    std::vector<Update> out;
    for (const auto& [node, value] : record.modifiers) {
        if (const auto* update = value.template get<Update>()) out.push_back(*update);
    }
    record.modifiers.clear();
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
