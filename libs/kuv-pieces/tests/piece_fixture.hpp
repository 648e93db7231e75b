// A headless tree with one window for piece tests: mounting under the
// fixture's owner or inside an effect, what the pieces sent to their nodes,
// and bindings that count their writes.
#pragma once

#include <kuv/tree/testing/core_fixture.hpp>

#include <kuv/core/piece.hpp>
#include <kuv/pieces/sources.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/signal.hpp>
#include <kuv/tree/testing/headless_tree.hpp>

#include <optional>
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

class PieceTest : public CoreTest {
protected:
    // Under the window root, with `scope` current.
    template <class Props>
    NodeId mount(Piece<Props> piece, std::optional<Owner> scope = std::nullopt) {
        return with_owner(scope.value_or(owner), [&] { return mount_piece(std::move(piece), root); });
    }

    // Mounts what `build` returns inside an effect of `scope` and answers the
    // node. The effect counts its runs in `enclosing_runs`: a second run means
    // the mount subscribed it to something the piece read.
    template <class Build>
    NodeId mount_in_effect(Owner scope, Build build) {
        with_owner(scope, [&] {
            create_effect([this, build] {
                ++enclosing_runs;
                effect_node = mount_piece(build(), root);
            });
        });
        return effect_node;
    }

    template <class Update>
    std::vector<Update> updates() {
        return take_updates<Update>(*record);
    }

    int enclosing_runs = 0;
    NodeId effect_node;
};

} // namespace kuv::testing
