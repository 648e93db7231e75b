// Every change of planner data takes one road: the scene saves pending model
// edits (the planner keeps none, so no SQL runs), borrows the driver for one
// store transaction and releases it, and only then writes its signals, so an
// effect woken by those writes may start a store call of its own.
#include "scene/scene_private.hpp"
#include "views/storage_text.hpp"

#include <ostrel/model/fields.hpp>
#include <ostrel/model/title_text.hpp>
#include <ostrel/navigation/destination.hpp>

#include <kuv/localization/lookup.hpp>
#include <kuv/reactive/tracking.hpp>
#include <kuv/spec/calendar.hpp>

#include <functional>

namespace ostrel {

namespace {

using StoreCall = std::function<PersistResult<Document>(kuv::persistence::Driver& driver, std::string_view actor)>;

PersistResult<Document> call_store(const Store& store, const StoreCall& call) {
    if (auto saved = store.container->save(); !saved) return std::unexpected(saved.error());
    auto driver = store.container->driver();
    return call(**driver, store.actor);
}

// On success the stored document replaces the held version, so the scene holds
// exactly what the database holds; a failure shows the error line, drops its
// details (nothing is logged) and leaves the documents as they were.
PersistResult<std::string> write_through_store(const Scene& scene, const StoreCall& call) {
    const std::shared_ptr<const Store> store = scene.store.get_untracked();
    auto written = call_store(*store, call);
    if (!written) {
        // An item grown past what can be read back says so, and so does a
        // damaged file: the user can act on them.
        const char* message = written.error().code == StoreError::TooLarge ? "edit_too_large" : "edit_failed";
        scene.error.set(kuv::untracked([&] { return storage_failure_text(written.error(), message).resolve(); }));
        return std::unexpected(std::move(written.error()));
    }
    std::string id = written->id;
    scene.put_document(std::move(*written));
    scene.sync_wanted.set(true);
    scene.error.set(std::string());
    return id;
}

// The field a new task or note gets from the view it is created in.
std::optional<FieldEdit> implied_by_destination(const Destination& destination, const kuv::Signal<std::string>& today) {
    if (destination.is(SmartList::Today)) return FieldEdit{std::string(field::day), today.get_untracked()};
    if (destination.is(SmartList::Planned)) return FieldEdit{std::string(field::due), today.get_untracked()};
    if (destination.is(SmartList::Starred)) return FieldEdit{std::string(field::star), "1"};
    if (destination.kind() == Destination::Kind::Tag) return FieldEdit{std::string(destination.tag_field()), "1"};
    return std::nullopt;
}

// Whether the item list of `destination` shows the new document: not with
// no destination, a page, "completed" or "trash", a group, a trashed list,
// nor a task created in "notes".
bool shows_new_item(const Scene& scene, const Destination& destination, std::string_view id) {
    if (destination.kind() == Destination::Kind::None) return false;
    const std::string today = scene.today.get_untracked();
    return scene.documents.with_untracked([&](const SharedDocuments& documents) {
        auto found = documents.find(id);
        return found != documents.end() && in_destination(*found->second, destination, documents, today);
    });
}

} // namespace

void Scene::put_document(Document document) const {
    const bool differs = documents.with_untracked([&](const SharedDocuments& held) {
        auto found = held.find(document.id);
        return found == held.end() || *found->second != document;
    });
    if (!differs) return;
    auto shared = std::make_shared<const Document>(std::move(document));
    // The listing first: the rows re-derived by the write below search it.
    m_listing->put(shared);
    documents.update([&](SharedDocuments& held) { held.put(std::move(shared)); });
}

namespace {

PersistResult<std::string> write_field(const Scene& scene, std::string_view id, std::string_view field_name,
                                       std::string_view value) {
    const std::vector<FieldEdit> edits{{std::string(field_name), std::string(value)}};
    return write_through_store(scene, [&](kuv::persistence::Driver& driver, std::string_view actor) {
        return update_item(driver, id, edits, actor);
    });
}

NotesRefusal notes_refusal(const kuv::persistence::PersistenceError& error, std::string_view text) {
    if (error.code == StoreError::TooLarge) return NotesRefusal::TooLarge;
    return text.size() > max_body_bytes ? NotesRefusal::TooLong : NotesRefusal::WriteFailed;
}

// Holds the notes the write left unsaved for the item, or forgets the item's
// once a write of them succeeded; the signal changes only when they do.
void keep_unsaved_notes(const Scene& scene, std::string_view id, std::optional<UnsavedNotes> notes) {
    const bool same = scene.unsaved_notes.with_untracked([&](const UnsavedNotesByItem& held) {
        const auto found = held.find(id);
        return notes ? found != held.end() && found->second == *notes : found == held.end();
    });
    if (same) return;
    scene.unsaved_notes.update([&](UnsavedNotesByItem& held) {
        if (notes) held.insert_or_assign(std::string(id), std::move(*notes));
        else held.erase(held.find(id));
    });
}

std::optional<std::string> restoring_held_value(const Scene& scene, std::string_view id, std::string_view field_name) {
    return scene.documents.with_untracked([&](const SharedDocuments& documents) -> std::optional<std::string> {
        auto found = documents.find(id);
        if (found == documents.end()) return std::nullopt;
        return restoring_value(*found->second, field_name);
    });
}

} // namespace

void Scene::edit_field(std::string_view id, std::string_view field_name, std::string_view value) const {
    // Pasted line breaks and control characters never reach a stored title.
    std::string written = field_name == field::title ? scene_title(value) : std::string(value);
    // An edit that could not be written back is no step.
    auto before = restoring_held_value(*this, id, field_name);
    const auto stored = write_field(*this, id, field_name, written);
    if (field_name == field::body) {
        keep_unsaved_notes(*this, id, stored ? std::nullopt
                                             : std::optional(UnsavedNotes{written, notes_refusal(stored.error(), written)}));
    }
    if (!stored || !before) return;
    m_history->record({std::string(id), std::string(field_name), std::move(*before), std::move(written)});
}

void Scene::discard_unsaved_notes(std::string_view id) const { keep_unsaved_notes(*this, id, std::nullopt); }

void Scene::retry_unsaved_notes() const {
    const UnsavedNotesByItem unsaved = unsaved_notes.get_untracked();
    for (const auto& [id, notes] : unsaved) {
        if (notes.refusal == NotesRefusal::WriteFailed) edit_field(id, field::body, notes.text);
    }
}

namespace {

// Whether the held item's field reads as `value` and holds nothing else: no
// other device's value came by sync since.
bool holds_only(const Scene& scene, std::string_view id, std::string_view field_name, std::string_view value) {
    return scene.documents.with_untracked([&](const SharedDocuments& documents) {
        auto found = documents.find(id);
        if (found == documents.end()) return true;  // the write says the item is gone
        const Document& document = *found->second;
        const auto versions = document.versions(field_name);
        return restoring_value(document, field_name) == value && versions.size() <= 1;
    });
}

} // namespace

bool Scene::replay(HistoryDirection direction) const {
    return m_history->replay(direction, [this, direction](const EditStep& step, std::string_view left,
                                                          std::string_view value) {
        if (!holds_only(*this, step.id, step.field_name, left)) {
            const char* message = direction == HistoryDirection::Undo ? "undo_changed_since" : "redo_changed_since";
            error.set(kuv::untracked([message] { return kuv::localization::localize(message); }));
            return false;
        }
        return write_field(*this, step.id, step.field_name, value).has_value();
    });
}

std::optional<std::string> Scene::create(DocumentKind kind, std::string_view title, std::string_view parent) const {
    const Destination place = destination.get_untracked();
    std::vector<FieldEdit> edits{{std::string(field::title), scene_title(title)}};
    if (kind == DocumentKind::Step) edits.push_back({std::string(field::created), std::to_string(kuv::unix_now_millis())});
    if (!parent.empty()) edits.push_back({std::string(field::parent), std::string(parent)});
    if (kind == DocumentKind::Task || kind == DocumentKind::Note) {
        if (auto implied = implied_by_destination(place, today)) edits.push_back(std::move(*implied));
    }
    auto created = write_through_store(*this, [&](kuv::persistence::Driver& driver, std::string_view actor) {
        return create_document(driver, kind, edits, actor);
    });
    if (!created) return std::nullopt;
    return std::move(*created);
}

void Scene::create_item(DocumentKind kind, std::string_view title) const {
    const Destination place = destination.get_untracked();
    const auto id = create(kind, title, parent_for_destination(documents, place.container_id()));
    if (!id) return;
    // In this order: a switch of destination must not clear the new selection.
    search.set(std::string());
    if (!shows_new_item(*this, place, *id)) destination.set(Destination::smart(SmartList::Inbox));
    selection.set(*id);
}

void Scene::create_untitled(DocumentKind kind) const {
    create_item(kind, "");
    if (error.get_untracked().empty()) title_focus.set(selection.get_untracked());
}

std::string parent_for_destination(const kuv::Signal<SharedDocuments>& documents, std::string_view destination) {
    const bool live_list = documents.with_untracked([&](const SharedDocuments& held) {
        auto found = held.find(destination);
        return found != held.end() && found->second->kind == DocumentKind::List && !is_trashed(*found->second);
    });
    return live_list ? std::string(destination) : std::string();
}

void toggle_done(const Scene& scene, const Document& document) {
    scene.edit_field(document.id, field::done, is_done(document) ? "0" : "1");
}

} // namespace ostrel
