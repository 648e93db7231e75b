// The navigation sidebar as its user declares it: sections of items (some
// declared, some produced by item sources), a fallback page for keys whose
// item has no destination, and an optional list column.
//
//   auto sidebar = kuv::NavSidebar<std::string>()
//                      .section(smart_lists_title, {inbox, today, maybe_trash})
//                      .dynamic_section(lists_title, [=] { return list_items(scene); })
//                      .fallback([](const std::string& key) { return missing_page(key); });
//
// A section's header goes to its first entry: an item that has no header of
// its own takes it; an item source hands it to the first item it returns, so
// a source that returns nothing shows no header either.
#pragma once

#include <kuv/pieces/nav_items.hpp>

#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace kuv {

template <NavKey K>
using NavFallback = std::shared_ptr<const std::function<AnyPieceBox(const K&)>>;

template <NavKey K>
class NavSidebar {
public:
    const std::vector<NavEntry<K>>& entries() const { return m_entries; }
    const NavFallback<K>& fallback() const { return m_fallback; }

    // The list column's parts, as the mount reads them.
    const std::optional<Text>& content_list_title() const { return m_content_list_title; }
    const std::shared_ptr<const std::function<AnyPieceBox()>>& content_list() const { return m_content_list; }
    double content_list_width() const { return m_content_list_width; }
    const std::shared_ptr<const std::function<bool(const K&)>>& gated_keys() const { return m_gated_keys; }
    const std::optional<Binding<bool>>& gate() const { return m_gate; }

    // An empty section (every entry an absent optional item) leaves no trace.
    NavSidebar section(Text title, std::vector<NavSectionEntry<K>> parts) && {
        std::vector<NavEntry<K>> added;
        for (auto& part : parts) {
            if (auto entry = std::move(part).take()) added.push_back(std::move(*entry));
        }
        if (added.empty()) return std::move(*this);
        give_header(added.front(), NavSectionHeader{std::nullopt, std::move(title)});
        for (auto& entry : added) m_entries.push_back(std::move(entry));
        return std::move(*this);
    }
    template <class F>
        requires std::is_invocable_r_v<std::vector<NavItem<K>>, F&>
    NavSidebar dynamic_section(Text title, F source) && {
        std::vector<NavSectionEntry<K>> parts;
        parts.emplace_back(std::move(source));
        return std::move(*this).section(std::move(title), std::move(parts));
    }
    // Continues the current section unless the item carries its own header.
    NavSidebar item(NavItem<K> item) && {
        m_entries.emplace_back(std::move(item));
        return std::move(*this);
    }
    template <class F>
        requires std::is_invocable_r_v<AnyPieceBox, F&, const K&>
    NavSidebar fallback(F build) && {
        m_fallback = std::make_shared<const std::function<AnyPieceBox(const K&)>>(std::move(build));
        return std::move(*this);
    }
    NavSidebar list_column(NavListColumn<K> column) && {
        m_content_list_title = column.title();
        m_content_list = column.content();
        m_content_list_width = column.width();
        m_gated_keys = column.shown_for();
        m_gate = column.detail_binding();
        return std::move(*this);
    }

private:
    static void give_header(NavEntry<K>& entry, NavSectionHeader header) {
        if (auto* item = std::get_if<NavItem<K>>(&entry)) {
            if (!item->section()) *item = std::move(*item).section(std::move(header));
            return;
        }
        auto& source = std::get<NavItemSource<K>>(entry);
        source = [header = std::move(header), inner = std::move(source)] {
            auto items = inner();
            if (!items.empty() && !items.front().section()) items.front() = std::move(items.front()).section(header);
            return items;
        };
    }

    std::vector<NavEntry<K>> m_entries;
    NavFallback<K> m_fallback;
    std::optional<Text> m_content_list_title;
    std::shared_ptr<const std::function<AnyPieceBox()>> m_content_list;
    double m_content_list_width = 0;
    std::shared_ptr<const std::function<bool(const K&)>> m_gated_keys;
    std::optional<Binding<bool>> m_gate;
};

} // namespace kuv
