// Renderers for piece kinds the native tree does not build itself, and the
// GTK toolkit's capability levels.
//
// Libraries contribute renderers at link time with a registration object;
// start-up builds the registry once, before the main loop, and hands it to
// the native tree, which asks it for every kind without a built-in widget.
//
//   const kuv::gtk::RendererRegistration search_field{[] {
//       return kuv::gtk::RendererEntry{"kuv.piece.searchfield", &create, &update, &measure, nullptr};
//   }};
//   auto tree = std::make_unique<kuv::gtk::NativeTree>(kuv::gtk::build_renderer_registry());
#pragma once

#include <kuv/base/any_value.hpp>
#include <kuv/core/layout_delegate.hpp>
#include <kuv/core/tree_types.hpp>

#include <gtk/gtk.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kuv::gtk {

struct RendererEntry {
    std::string_view kind;
    // Builds the floating widget of a new node; its handlers deliver with the node key.
    GtkWidget* (*create)(const AnyValue& props, std::uint64_t node_key) = nullptr;
    // Applies new props to the node's widget.
    void (*update)(GtkWidget* widget, const AnyValue& props) = nullptr;
    // Optional: the widget's size for a proposal; without it the widget's natural size.
    Size (*measure)(GtkWidget* widget, Proposal proposal) = nullptr;
    // Optional: releases per-widget state just before the widget goes.
    void (*teardown)(GtkWidget* widget) = nullptr;
};

using RendererEntryFn = RendererEntry (*)();

// Adds an entry function to the process's table, in link order.
class RendererRegistration final {
public:
    explicit RendererRegistration(RendererEntryFn entry);
};

class RendererRegistry final {
public:
    RendererRegistry() = default;
    // The entries in order; a later entry for a kind replaces the earlier one
    // with a warning.
    explicit RendererRegistry(const std::vector<RendererEntryFn>& entries);

    // Compared byte for byte.
    const RendererEntry* find(std::string_view kind) const;
    std::size_t size() const { return m_entries.size(); }

private:
    std::unordered_map<std::string, RendererEntry> m_entries;
};

// The registry of every registered entry function, after the resource
// bundle named by KUV_GRESOURCE is registered (register_resource_bundle_from_env).
RendererRegistry build_renderer_registry();

// How well GTK supports the capability; a few levels are decided by what the
// running process finds (a newer GTK, a compositing display, a status-item
// watcher on the session bus).
SupportLevel capability_level_of(Cap cap);

} // namespace kuv::gtk
