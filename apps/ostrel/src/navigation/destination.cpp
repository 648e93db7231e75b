/*
 * Turns places in the app into text and back. A Destination is a kind plus the one member that
 * kind uses: a smart list, a page, or a name that holds a tag field or a container id. The makers
 * set the kind and its member together, parse chooses a maker from the text, and text() gives back
 * the text for the kind.
 */
#include <ostrel/navigation/destination.hpp>

#include <ostrel/model/fields.hpp>

#include <array>
#include <utility>

namespace ostrel {

namespace {

// The position is the enum value, in both directions, so these names must stay in the order of
// SmartList; page_names follows Page the same way.
constexpr std::array<std::string_view, 8> smart_names = {"inbox", "today",     "planned", "starred",
                                                         "all",   "notes",     "completed", "trash"};
constexpr std::array<std::string_view, 3> page_names = {"organize", "servers", "settings"};

template <class Enum, std::size_t N>
std::optional<Enum> named(const std::array<std::string_view, N>& names, std::string_view text) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == text) return static_cast<Enum>(i);
    }
    return std::nullopt;
}

} // namespace

// at() throws std::out_of_range for a value past the table.
std::string_view destination_name(SmartList list) { return smart_names.at(static_cast<std::size_t>(list)); }
std::string_view destination_name(Page page) { return page_names.at(static_cast<std::size_t>(page)); }

Destination Destination::smart(SmartList list) {
    Destination made;
    made.m_kind = Kind::Smart;
    made.m_smart = list;
    return made;
}

Destination Destination::page(Page page) {
    Destination made;
    made.m_kind = Kind::Page;
    made.m_page = page;
    return made;
}

Destination Destination::tag(std::string name) {
    Destination made;
    made.m_kind = Kind::Tag;
    // The whole field name is kept, so text() returns it as it is and tag_name cuts the prefix
    // off.
    made.m_name = ostrel::tag_field(name);
    return made;
}

Destination Destination::container(std::string id) {
    Destination made;
    made.m_kind = Kind::Container;
    made.m_name = std::move(id);
    return made;
}

Destination Destination::parse(std::string_view text) {
    if (text.empty()) return {};
    // Fixed names come first, so "today" is the smart list and never a container id.
    if (auto list = named<SmartList>(smart_names, text)) return smart(*list);
    if (auto shown = named<Page>(page_names, text)) return page(*shown);
    if (text.starts_with(field::tag_prefix)) return tag(std::string(text.substr(field::tag_prefix.size())));
    // Whatever is left is taken as an id, without a check of its form.
    return container(std::string(text));
}

Destination Destination::of(const std::optional<std::string>& text) { return text ? parse(*text) : Destination(); }

std::optional<SmartList> Destination::smart_list() const {
    return m_kind == Kind::Smart ? std::optional(m_smart) : std::nullopt;
}

std::string_view Destination::tag_name() const {
    return m_kind == Kind::Tag ? std::string_view(m_name).substr(field::tag_prefix.size()) : std::string_view();
}

std::string Destination::text() const {
    switch (m_kind) {
    case Kind::None: return {};
    case Kind::Smart: return std::string(destination_name(m_smart));
    case Kind::Page: return std::string(destination_name(m_page));
    case Kind::Tag:
    case Kind::Container: return m_name;
    }
    return {};
}

} // namespace ostrel
