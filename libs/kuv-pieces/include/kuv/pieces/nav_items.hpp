// The places of a navigation sidebar, described before it mounts: items with
// a key, a title, an icon, a badge and a destination page; section headers
// that open a run of items; item sources whose list is evaluated reactively;
// and the optional list column shown between the sidebar and the page.
//
//   auto inbox = kuv::NavItem<std::string>("inbox", "Inbox")
//                    .icon("mail-inbox-symbolic")
//                    .badge([=] { return std::to_string(count.get()); })
//                    .destination([] { return kuv::erase(inbox_page()); });
//
// Everything is generic over the key type: a string, or an optional string
// whose absence reads as the empty text. Lookups by text use `nav_key_text`.
#pragma once

#include <kuv/core/piece.hpp>
#include <kuv/menu/menu.hpp>
#include <kuv/pieces/text.hpp>
#include <kuv/spec/color.hpp>

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kuv {

template <class K>
concept NavKey = std::same_as<K, std::string> || std::same_as<K, std::optional<std::string>>;

inline std::string_view nav_key_text(const std::string& key) { return key; }
inline std::string_view nav_key_text(const std::optional<std::string>& key) {
    return key ? std::string_view(*key) : std::string_view();
}

// How a row may be dragged; the rules of nav_drag.hpp read it per key.
enum class NavMobility : std::uint8_t {
    Fixed = 0,    // never dragged; a section holding one accepts no regrouped item
    Movable = 1,
    Sorted = 2,   // reordered freely, regrouped only into another section
};

struct NavSectionHeader {
    // Stable identity used by the regroup rule and the header row's key.
    std::optional<std::string> id;
    Text title;
};

// Builds a destination page; called on every opening, so each page is new.
using NavPageFactory = std::shared_ptr<const std::function<AnyPieceBox()>>;

template <NavKey K>
class NavItem {
public:
    NavItem(K key, Text title) : m_key(std::move(key)), m_title(std::move(title)) {}

    const K& key() const { return m_key; }
    const Text& title() const { return m_title; }
    const std::optional<std::string>& icon() const { return m_icon; }
    const std::optional<Color>& tint() const { return m_tint; }
    // An empty resolved text shows no badge.
    const std::optional<Text>& badge() const { return m_badge; }
    const std::optional<std::string>& detail() const { return m_detail; }
    const std::optional<Color>& detail_tint() const { return m_detail_tint; }
    const std::vector<MenuEntry>& menu() const { return m_menu; }
    // Present on the item that opens a section.
    const std::optional<NavSectionHeader>& section() const { return m_section; }
    const NavPageFactory& destination() const { return m_destination; }
    bool is_gated() const { return m_gated; }

    NavItem icon(std::string name) && { return std::move(*this).with(&NavItem::m_icon, std::move(name)); }
    NavItem tint(Color color) && { return std::move(*this).with(&NavItem::m_tint, color); }
    NavItem badge(Text text) && { return std::move(*this).with(&NavItem::m_badge, std::move(text)); }
    NavItem detail(std::string text) && { return std::move(*this).with(&NavItem::m_detail, std::move(text)); }
    NavItem detail_tint(Color color) && { return std::move(*this).with(&NavItem::m_detail_tint, color); }
    NavItem menu(std::vector<MenuEntry> entries) && { return std::move(*this).with(&NavItem::m_menu, std::move(entries)); }
    template <class F>
        requires std::is_invocable_r_v<AnyPieceBox, F&>
    NavItem destination(F build) && {
        return std::move(*this).with(&NavItem::m_destination,
                                     std::make_shared<const std::function<AnyPieceBox()>>(std::move(build)));
    }
    // The item opens a section, wherever it stands.
    NavItem section(std::string id, Text title) && {
        return std::move(*this).section(NavSectionHeader{std::move(id), std::move(title)});
    }
    NavItem section(NavSectionHeader header) && { return std::move(*this).with(&NavItem::m_section, std::move(header)); }
    NavItem gated(bool is_gated = true) && { return std::move(*this).with(&NavItem::m_gated, is_gated); }

    // Moves the destination out; the mount keeps it in the destination table.
    NavPageFactory take_destination() { return std::exchange(m_destination, nullptr); }

private:
    template <class Field, class Value>
    NavItem with(Field field, Value value) && {
        this->*field = std::move(value);
        return std::move(*this);
    }

    K m_key;
    Text m_title;
    std::optional<std::string> m_icon;
    std::optional<Color> m_tint;
    std::optional<Text> m_badge;
    std::optional<std::string> m_detail;
    std::optional<Color> m_detail_tint;
    std::vector<MenuEntry> m_menu;
    std::optional<NavSectionHeader> m_section;
    NavPageFactory m_destination;
    bool m_gated = false;
};

// Evaluated in the observer scope of whoever collects the rows, so the rows
// follow the signals it reads.
template <NavKey K>
using NavItemSource = std::function<std::vector<NavItem<K>>()>;

// One element of a sidebar's entry list: a declared item or an item source.
template <NavKey K>
using NavEntry = std::variant<NavItem<K>, NavItemSource<K>>;

// What a section is built from: an item, an optional item (skipped when
// absent) or an item source.
template <NavKey K>
class NavSectionEntry {
public:
    NavSectionEntry(NavItem<K> item) : m_entry(std::in_place, std::move(item)) {}  // NOLINT: builder argument
    NavSectionEntry(std::optional<NavItem<K>> item) {  // NOLINT: builder argument
        if (item) m_entry.emplace(std::move(*item));
    }
    template <class F>
        requires std::is_invocable_r_v<std::vector<NavItem<K>>, F&>
    NavSectionEntry(F source)  // NOLINT: builder argument
        : m_entry(std::in_place, NavItemSource<K>(std::move(source))) {}

    std::optional<NavEntry<K>> take() && { return std::move(m_entry); }

private:
    std::optional<NavEntry<K>> m_entry;
};

// The optional column between the sidebar and the destination page (the
// planner's item list). The mount takes it apart into the sidebar's fields.
template <NavKey K>
class NavListColumn {
public:
    using Content = std::shared_ptr<const std::function<AnyPieceBox()>>;
    using Predicate = std::shared_ptr<const std::function<bool(const K&)>>;

    template <class F>
        requires std::is_invocable_r_v<AnyPieceBox, F&>
    NavListColumn(F content, double width)
        : m_content(std::make_shared<const std::function<AnyPieceBox()>>(std::move(content))), m_width(width) {}

    const std::optional<Text>& title() const { return m_title; }
    const Content& content() const { return m_content; }
    double width() const { return m_width; }
    // Whether the column shows for the selected key; none shows it always.
    const Predicate& shown_for() const { return m_shown_for; }
    // Whether an entry of the column's list is presented; writing false
    // closes the presented entry.
    const std::optional<Binding<bool>>& detail_binding() const { return m_detail_binding; }

    NavListColumn title(Text text) && {
        m_title = std::move(text);
        return std::move(*this);
    }
    template <class F>
        requires std::is_invocable_r_v<bool, F&, const K&>
    NavListColumn shown_for(F predicate) && {
        m_shown_for = std::make_shared<const std::function<bool(const K&)>>(std::move(predicate));
        return std::move(*this);
    }
    NavListColumn detail_binding(Binding<bool> binding) && {
        m_detail_binding = std::move(binding);
        return std::move(*this);
    }

private:
    std::optional<Text> m_title;
    Content m_content;
    double m_width;
    Predicate m_shown_for;
    std::optional<Binding<bool>> m_detail_binding;
};

// The page of keys whose item has no destination.
template <NavKey K>
using NavFallback = std::shared_ptr<const std::function<AnyPieceBox(const K&)>>;

} // namespace kuv
