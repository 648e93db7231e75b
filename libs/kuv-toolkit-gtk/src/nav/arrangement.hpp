// Widgets that arrange the widgets of their child nodes themselves: the
// navigation hosts, resizable splits and inspectors. Each keeps one
// `Arrangement` beside its outer widget; the native tree hands it the
// children's widgets in node order and takes them back through it.
#pragma once

#include <kuv/base/cleanup.hpp>
#include <kuv/spec/navigation_props.hpp>

#include <gtk/gtk.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kuv::gtk::nav {

class Arrangement {
public:
    virtual ~Arrangement() = default;

    // Places a child that is not placed yet, at its index among the children.
    void attach(GtkWidget* child, std::size_t index);
    // Takes out a placed child; nothing for others.
    void detach(GtkWidget* child);
    bool holds(GtkWidget* child) const;
    const std::vector<GtkWidget*>& children() const { return m_children; }

    // The arranging kinds' updates, each shown by the arrangements it is
    // for; the others have nothing to show for it.
    virtual void show_command(const NavCommand& /*command*/) {}
    virtual void show_split(const SplitUpdate& /*update*/) {}
    virtual void show_inspector(const InspectorUpdate& /*update*/) {}
    // A placed child's new title, for the arrangements that show titles.
    virtual void show_child_title(GtkWidget* /*child*/, const std::string& /*title*/) {}
    // Hides or shows the sidebar; false when there is none.
    virtual bool toggle_sidebar() { return false; }

protected:
    virtual void place(GtkWidget* child, std::size_t index) = 0;
    virtual void remove(GtkWidget* child) = 0;

private:
    std::vector<GtkWidget*> m_children;
};

// Set while the renderer itself changes a widget, so the widget's signal
// handlers do not report the change as the user's.
class MuteFlag final {
public:
    bool is_set() const { return m_set; }
    template <class F>
    void while_set(F&& change) {
        const bool was = std::exchange(m_set, true);
        const Cleanup restore([this, was]() noexcept { m_set = was; });
        change();
    }

private:
    bool m_set = false;
};

// The arrangement of a navigation host, split or inspector by its outer
// widget; null for any other widget.
std::shared_ptr<Arrangement> arrangement_of(GtkWidget* outer);

// What a navigation page tells its host: the node it stands for (0 for a
// widget that is no page) and its title.
std::uint64_t page_node_key(GtkWidget* page);
std::optional<std::string> page_title(GtkWidget* page);

// The button that leads back to the page or column before, named for
// assistive technology and with its tooltip in the user's language.
GtkWidget* new_back_button();

// A fill cell holding the child over its whole size and reporting every new
// positive size to the child's node as `Resized`, once GTK's allocation is
// over; no reports for node key 0.
GtkWidget* new_reporting_cell(GtkWidget* child, std::uint64_t node_key);
// Takes the child out of its cell and forgets its frame there.
void release_from_cell(GtkWidget* child);

} // namespace kuv::gtk::nav
