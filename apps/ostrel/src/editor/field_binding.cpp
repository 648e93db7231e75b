/*
 * Turns one named field of an item's document into two-way bindings for text, switches and dates.
 * Reads resolve the item, then look its document up in the scene, so a tracked read follows both;
 * writes all end in the scene's `edit_field`. The field itself is always text, and the flag and
 * date bindings convert on the way in and out.
 */
#include <ostrel/views/field_binding.hpp>

#include <kuv/reactive/tracking.hpp>

#include <utility>

namespace ostrel {

namespace {

// A date binding must return some date, so an empty or unreadable value shows as 1 January 1970;
// reading it leaves the field as it was.
kuv::CalendarDate date_or_epoch(std::string_view value) {
    if (auto date = kuv::CalendarDate::parse(value)) return *date;
    return *kuv::CalendarDate::make(1970, 1, 1);
}

} // namespace

std::string ItemRef::get() const {
    // A fixed id reads no signal, so only the selection form makes the caller follow changes. With
    // nothing selected the id is empty.
    if (const auto* id = std::get_if<std::string>(&m_source)) return *id;
    return std::get<kuv::Signal<std::optional<std::string>>>(m_source).get().value_or(std::string());
}

std::string ItemRef::get_untracked() const {
    return kuv::untracked([&] { return get(); });
}

FieldBinding::FieldBinding(Scene scene, ItemRef item, std::string_view field_name)
    : m_scene(std::move(scene)), m_item(std::move(item)), m_field_name(field_name) {}

std::string FieldBinding::read() const {
    const std::string item_id = m_item.get();
    return m_scene.documents.with([&](const SharedDocuments& documents) {
        const auto found = documents.find(item_id);
        return found == documents.end() ? std::string() : found->second->get(m_field_name);
    });
}

std::string FieldBinding::read_untracked() const {
    return kuv::untracked([&] { return read(); });
}

std::vector<std::string> FieldBinding::versions() const {
    const std::string item_id = m_item.get();
    return m_scene.documents.with([&](const SharedDocuments& documents) {
        const auto found = documents.find(item_id);
        return found == documents.end() ? std::vector<std::string>() : found->second->versions(m_field_name);
    });
}

void FieldBinding::write(std::string_view value) const {
    // The item is resolved at the moment of writing: a binding over the selection edits whichever
    // item is selected then.
    m_scene.edit_field(m_item.get_untracked(), m_field_name, value);
}

kuv::Binding<std::string> FieldBinding::text() const {
    // Each function holds its own copy of the binding, so it may outlive the `FieldBinding` it was
    // made from.
    return {[self = *this] { return self.read(); }, [self = *this] { return self.read_untracked(); },
            [self = *this](std::string value) { self.write(value); }};
}

kuv::Binding<bool> FieldBinding::flag() const {
    return {[self = *this] { return self.read() == "1"; }, [self = *this] { return self.read_untracked() == "1"; },
            [self = *this](bool on) {
                // Setting the state already shown writes nothing: an empty field reads as off, and
                // turning it off leaves it empty, not "0".
                if (on == (self.read_untracked() == "1")) return;
                self.write(on ? "1" : "0");
            }};
}

kuv::Binding<kuv::CalendarDate> FieldBinding::date() const {
    return {[self = *this] { return date_or_epoch(self.read()); },
            [self = *this] { return date_or_epoch(self.read_untracked()); },
            [self = *this](kuv::CalendarDate date) { self.write(date.to_string()); }};
}

bool FieldBinding::date_toggle_on(DateToggle mode) const {
    const std::string value = read();
    if (mode == DateToggle::NonEmpty) return !value.empty();
    // Yesterday's date therefore reads as off in this mode, and as on under `NonEmpty`.
    return value == m_scene.today.get();
}

kuv::Binding<bool> FieldBinding::date_toggle(DateToggle mode) const {
    return {[self = *this, mode] { return self.date_toggle_on(mode); },
            [self = *this, mode] { return kuv::untracked([&] { return self.date_toggle_on(mode); }); },
            [self = *this, mode](bool on) {
                // Without this, turning on a `NonEmpty` switch that is already on would replace a
                // chosen later date with today's.
                if (on == kuv::untracked([&] { return self.date_toggle_on(mode); })) return;
                self.write(on ? self.m_scene.today.get_untracked() : std::string());
            }};
}

} // namespace ostrel
