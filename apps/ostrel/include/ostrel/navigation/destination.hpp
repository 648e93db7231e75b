// What the item list shows, as a value: one of the eight smart lists, the
// items of a tag, those under a list or group id, a page that shows no item
// list, or nothing. The scene's signal, the sidebar and automation keep the
// text form ("today", "tag:work", a list id, "organize"); code that decides
// by the destination reads it through this type instead of comparing texts.
//
//   const Destination shown = Destination::of(scene.destination.get());
//   if (shown.is(SmartList::Today)) ...
//   Destination::tag("work").text();   // "tag:work"
#pragma once

#include <ostrel/model/document.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

// In sidebar order.
enum class SmartList : std::uint8_t { Inbox, Today, Planned, Starred, All, Notes, Completed, Trash };
enum class Page : std::uint8_t { Organize, Servers, Settings };

// The text form of a smart list or page ("inbox", "organize", ...).
[[nodiscard]] std::string_view destination_name(SmartList list);
[[nodiscard]] std::string_view destination_name(Page page);

class Destination {
public:
    enum class Kind : std::uint8_t { None, Smart, Tag, Container, Page };

    // Nothing shown.
    Destination() = default;
    static Destination smart(SmartList list);
    static Destination page(Page page);
    static Destination tag(std::string name);
    // A list or group id.
    static Destination container(std::string id);

    // The destination a text names: a smart list or page name, "tag:" and a
    // name, else an id (any other text is taken as one).
    [[nodiscard]] static Destination parse(std::string_view text);
    [[nodiscard]] static Destination of(const std::optional<std::string>& text);

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] bool is(SmartList list) const { return m_kind == Kind::Smart && m_smart == list; }
    [[nodiscard]] bool is(Page page) const { return m_kind == Kind::Page && m_page == page; }
    [[nodiscard]] std::optional<SmartList> smart_list() const;
    // The tag name of a tag view, the id of a list or group; else empty.
    [[nodiscard]] std::string_view tag_name() const;
    // The field a tag view shows the items of ("tag:" and the name); else empty.
    [[nodiscard]] std::string_view tag_field() const { return m_kind == Kind::Tag ? m_name : std::string_view(); }
    [[nodiscard]] std::string_view container_id() const {
        return m_kind == Kind::Container ? m_name : std::string_view();
    }
    // Whether the item list is shown for it (not for a page).
    [[nodiscard]] bool shows_items() const { return m_kind != Kind::Page; }
    // Whether quick capture is offered: not in the trash or "completed".
    [[nodiscard]] bool takes_captures() const { return !is(SmartList::Trash) && !is(SmartList::Completed); }

    // The text form; empty for none.
    [[nodiscard]] std::string text() const;

    friend bool operator==(const Destination&, const Destination&) = default;

private:
    Kind m_kind = Kind::None;
    SmartList m_smart = SmartList::Inbox;
    Page m_page = Page::Organize;
    // The whole text of a tag view, the id of a list or group.
    std::string m_name;
};

// Whether the item is shown in the destination, as Document::in_destination
// decides for its text form; nothing is shown for none or a page.
[[nodiscard]] bool in_destination(const Document& item, const Destination& destination, const Documents& documents,
                                  std::string_view today);
[[nodiscard]] bool in_destination(const Document& item, const Destination& destination,
                                  const SharedDocuments& documents, std::string_view today);

} // namespace ostrel
