// The link of one editor control to one field of one document. Reads look
// the document up in the scene's `documents` (tracked, so a control follows
// edits from anywhere, sync included); a missing document or field reads as
// the empty text. Writes go straight to `Scene::edit_field`: the binding
// never trims or validates, the store does, and the scene shows a refusal.
// The document is a fixed id, or the selected item: then the control
// follows the selection, so one editor serves every item it opens.
//
//   FieldBinding star(scene, id, "star");
//   mount_piece(kuv::toggle(star.flag()), row);
//   FieldBinding title(scene, ItemRef::selected(scene), "title");
#pragma once

#include <ostrel/scene/scene.hpp>

#include <kuv/pieces/sources.hpp>
#include <kuv/spec/calendar.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ostrel {

// When a date toggle is on: while the field holds today's date (My Day), or
// while it holds any text (a due date).
enum class DateToggle : std::uint8_t { MatchToday, NonEmpty };

// The document a binding edits: a fixed id (a plain id converts to one), or
// whichever item is selected, read tracked; none selected reads as the empty id.
class ItemRef {
public:
    ItemRef(std::string id) : m_source(std::move(id)) {}  // NOLINT(google-explicit-constructor)
    [[nodiscard]] static ItemRef selected(const Scene& scene) { return ItemRef(scene.selection); }

    [[nodiscard]] std::string get() const;
    [[nodiscard]] std::string get_untracked() const;

private:
    explicit ItemRef(kuv::Signal<std::optional<std::string>> selection) : m_source(std::move(selection)) {}

    std::variant<std::string, kuv::Signal<std::optional<std::string>>> m_source;
};

class FieldBinding {
public:
    FieldBinding(Scene scene, ItemRef item, std::string_view field_name);

    // The document's id now (tracked).
    [[nodiscard]] std::string item_id() const { return m_item.get(); }
    [[nodiscard]] const std::string& field_name() const { return m_field_name; }

    // The field's winning value (tracked).
    [[nodiscard]] std::string read() const;
    [[nodiscard]] std::string read_untracked() const;
    // Every distinct concurrent value of the field, in byte order (tracked).
    [[nodiscard]] std::vector<std::string> versions() const;
    void write(std::string_view value) const;

    // The value unchanged both ways.
    [[nodiscard]] kuv::Binding<std::string> text() const;
    // On exactly when the value is "1"; writes "1" or "0", and nothing when
    // the new state is the one the document already shows.
    [[nodiscard]] kuv::Binding<bool> flag() const;
    // The value as a date, 1970-01-01 when it is none; writes YYYY-MM-DD.
    [[nodiscard]] kuv::Binding<kuv::CalendarDate> date() const;
    // On as the mode says; on writes the scene's today, off the empty text,
    // and an unchanged state writes nothing.
    [[nodiscard]] kuv::Binding<bool> date_toggle(DateToggle mode) const;

private:
    [[nodiscard]] bool date_toggle_on(DateToggle mode) const;

    Scene m_scene;
    ItemRef m_item;
    std::string m_field_name;
};

} // namespace ostrel
