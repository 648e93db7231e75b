// The planner's whole reactive state: one owner key and the signals that every
// view reads and writes, and the operations through which views change
// stored items. Views never run SQL: each change is one store transaction,
// and the document the store returns replaces the held version in `documents`,
// from which every list, badge and editor re-derives itself.
//
//   auto scene = ostrel::open_planner_store();      // or Scene::load(std::move(store))
//   if (!scene) show_storage_error();
//   scene->create_item(DocumentKind::Task, "Buy milk");
//   for (const DocumentRef& row : scene->visible_items()) ...   // tracked
//
// A Scene is a record of handles, copied freely into closures; copies
// share the state, which lives as long as the owner that was current when
// the scene was loaded. Closures made for every row of a list share one
// copy instead (`SharedScene`): two dozen handles per closure add up.
// Everything runs on the thread that loaded it.
//
// A change is: save the container, borrow the driver, run the transaction,
// release, then write the signals. A failure's details are dropped (nothing
// is logged, a message could carry stored text) and `error` shows
// "edit_failed", or "edit_too_large" for an item whose text would grow past
// what can be read back; the documents stay as they were. A stored row that
// cannot be read does not stop the load: the rest is shown, and the row is
// named in `unreadable`. `create_item` switches to
// the inbox whenever the destination's list would not show the new document
// (a page, "completed", "trash", a task in "notes", a group id, a trashed
// list), so a capture is never invisible. `today` is the `DayClock`'s date,
// read again at each tick of the periodic sync task; only a new date is
// written, so only a new date re-derives.
#pragma once

#include <ostrel/model/document.hpp>
#include <ostrel/navigation/destination.hpp>
#include <ostrel/scene/day_clock.hpp>
#include <ostrel/scene/edit_history.hpp>
#include <ostrel/store/store.hpp>
#include <ostrel/sync/server_memory.hpp>

#include <kuv/base/secret.hpp>
#include <kuv/pieces/chunked_items.hpp>
#include <kuv/pieces/range_splice.hpp>
#include <kuv/reactive/memo.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/reactive/signal.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel {

// The order of the item list. Any other stored value sorts like Due.
enum class SortMode : std::uint8_t { Focus = 0, Title = 1, Due = 2 };

// The item list's rows, shared and never changed: a change of the rows is a
// new version that shares every chunk of rows it leaves alone, so a change
// of one row copies a few hundred handles, not one per row.
using ItemRows = kuv::ChunkedItems<DocumentRef>;

namespace detail {
class Listing;
class VisibleRows;
} // namespace detail

// When a scene reads its stored documents. Whole: all of them before `load`
// returns. InParts: a first part of a few milliseconds before, so a window's
// first frame lists items without waiting for the rest; the rest after it,
// in parts run from the main loop with input and frames handled between
// them, each shown as it is read (see `Scene::loading`).
enum class DocumentLoading : std::uint8_t { Whole, InParts };

// Why the store did not take notes typed into an item: longer than the field
// rules allow (`max_body_bytes`), an item that would grow too large to read
// back, or a write that failed (a full disk, a failing database).
enum class NotesRefusal : std::uint8_t { TooLong, TooLarge, WriteFailed };

// Notes an item's notes field took and the store did not, with why.
struct UnsavedNotes {
    std::string text;
    NotesRefusal refusal = NotesRefusal::WriteFailed;
    friend bool operator==(const UnsavedNotes&, const UnsavedNotes&) = default;
};
using UnsavedNotesByItem = std::map<std::string, UnsavedNotes, std::less<>>;

// A connected sync server: (URL, username).
using ServerEntry = std::pair<std::string, std::string>;
// App passwords obtained since the scene was loaded, by (URL, username).
using Credentials = std::map<ServerEntry, kuv::Secret>;

class Scene {
public:
    // Loads every readable stored document and every server from the store
    // and creates the signals under the current owner. `today` follows the
    // local date of `clock`, so views that depend on it re-derive after
    // midnight.
    [[nodiscard]] static PersistResult<Scene> load(Store store);
    [[nodiscard]] static PersistResult<Scene> load(Store store, std::shared_ptr<DayClock> clock,
                                                   DocumentLoading loading = DocumentLoading::Whole);

    // The scope under which sync passes are spawned; disposing it ends the scene.
    kuv::Owner owner;
    // Read untracked by every operation that writes; never replaced.
    kuv::Signal<std::shared_ptr<const Store>> store;
    // Every item, list, group and step, by id, shared with the rows and
    // views that show them. Written only through `put_document`, which keeps
    // the item list's search texts in step.
    kuv::Signal<SharedDocuments> documents;
    // What the item list shows; none when nothing is selected.
    kuv::Signal<Destination> destination;
    // The id of the selected item.
    kuv::Signal<std::optional<std::string>> selection;
    // The item whose editor puts the keyboard in its title field when it
    // opens, taken by that editor: the one New task or New note made.
    kuv::Signal<std::optional<std::string>> title_focus;
    kuv::Signal<std::string> search;
    // The error line; empty while the last edit succeeded.
    kuv::Signal<std::string> error;
    // Notes typed into an item that the store did not take, by item id. The
    // item's notes field shows them in place of the stored notes until a
    // write of them succeeds or they are discarded; they are never shown in
    // or written into another item.
    kuv::Signal<UnsavedNotesByItem> unsaved_notes;
    // The stored rows that could not be read when the scene was loaded, by
    // id (see `load_documents`); they stay in the database as they are.
    kuv::Signal<std::vector<std::string>> unreadable;
    // True while stored documents are still being read in parts: until it is
    // false, `documents` holds those read so far and those written since the
    // load began, and the rows, counts and tags follow them part by part.
    // Once false, every stored document is held (a version written meanwhile
    // in place of the one read). A part that cannot be read ends the reading
    // with "storage_failed" in `error` and what was read shown.
    kuv::Signal<bool> loading;
    // The local date as YYYY-MM-DD, against which My Day and due dates are judged.
    kuv::Signal<std::string> today;
    kuv::Signal<std::vector<ServerEntry>> servers;
    kuv::Signal<bool> syncing;
    kuv::Signal<Credentials> credentials;
    // What the sync passes learnt of each server, for the passes after them.
    kuv::Signal<ServerMemories> server_memories;
    // Set by every successful local edit, cleared when a sync pass starts:
    // the periodic sync tick starts a pass while it is set.
    kuv::Signal<bool> sync_wanted;
    kuv::Signal<std::string> sync_status;
    kuv::Signal<SortMode> sort;
    // The item list's rows (see `visible_items`), derived once per change of
    // what they depend on and shared by the list, its badge and its selection.
    kuv::Memo<ItemRows> visible;
    // The number of items in each smart list, in sidebar order; derived once
    // per change of the documents or the date, not per badge.
    kuv::Memo<std::vector<std::size_t>> smart_list_counts;

    // Inserts or replaces the document unless the held one equals it, so an
    // unchanged sync result re-runs nothing. The held version is never
    // changed in place: whoever still holds it keeps it as it was.
    void put_document(Document document) const;

    // Writes one field of a stored item as this device, a step of the edit
    // history. A failure shows the localised "edit_failed" in `error` and
    // changes nothing else, but for the notes: a failed write of "body"
    // keeps the text in `unsaved_notes` for that item, and one that succeeds
    // drops what it held there.
    void edit_field(std::string_view id, std::string_view field_name, std::string_view value) const;

    // Forgets the item's unsaved notes: its notes field shows the stored ones.
    void discard_unsaved_notes(std::string_view id) const;
    // Writes again each item's unsaved notes whose write failed (not those
    // the store refuses for their length), so they are saved once the disk
    // has room or the database takes writes again.
    void retry_unsaved_notes() const;

    // Undoes or redoes the latest step of the edit history through the
    // store, as an edit of this device; whether there was a step. A step
    // whose write failed is dropped, with the error shown.
    bool replay(HistoryDirection direction) const;

    // Creates a document with that title and parent (empty for none), plus
    // the field the current destination implies for a task or note (My Day,
    // Scheduled, Important, a tag view). Answers the new id, or none after
    // showing "edit_failed".
    std::optional<std::string> create(DocumentKind kind, std::string_view title, std::string_view parent) const;

    // Quick capture and the New task and New note actions: creates the item
    // under the destination's list, clears the search, switches to the inbox
    // when the destination cannot show the new item, and selects it.
    void create_item(DocumentKind kind, std::string_view title) const;
    // The New task and New note actions: an untitled item, as `create_item`
    // makes it, whose title is typed next.
    void create_untitled(DocumentKind kind) const;

    // Makes `destination` current, clearing the selection and the search;
    // selecting the current destination again changes nothing.
    void select_destination(Destination destination) const;

    // The item list's rows: the destination's items that match the search,
    // in the chosen order, shared with `documents` (no document is copied).
    // The read is tracked, so an effect that calls it follows the
    // destination, search, date, sort and documents.
    [[nodiscard]] std::vector<DocumentRef> visible_items() const;

    // Reads the day clock's date again and writes it into `today` when it
    // differs; the periodic sync task calls it every five seconds, so the
    // views follow midnight, a suspend or a change of time zone.
    void read_date_again() const;

    // The splices (kuv/pieces/range_splice.hpp) that turn `earlier`, rows
    // `visible` answered, into the rows it answers now, when it made these
    // from those step by step; none when it cannot tell. Reads nothing tracked.
    [[nodiscard]] std::optional<std::vector<kuv::RangeSplice>> visible_splices_since(const ItemRows& earlier) const;

    // The position of the item among the rows `visible` answers, found by
    // the rows' order rather than a walk over them; none when it is not
    // shown. A tracked read of `visible`.
    [[nodiscard]] std::optional<std::size_t> visible_position(std::string_view id) const;

    // The names of the tags set on documents outside the trash, in byte
    // order; a tracked read of the documents.
    [[nodiscard]] std::vector<std::string> tag_names() const;

    // Every held list and group, trashed ones included; a tracked read of
    // the documents that passes over the items.
    [[nodiscard]] SharedDocuments containers() const;
    // The held steps under the item, trashed ones included; a tracked read
    // of the documents that passes over everything else.
    [[nodiscard]] SharedDocuments steps_under(std::string_view item_id) const;

private:
    struct Loaded;
    explicit Scene(Loaded loaded);

    // The held documents with what the rows are searched and sorted by.
    std::shared_ptr<detail::Listing> m_listing;
    std::shared_ptr<const detail::VisibleRows> m_rows;
    std::shared_ptr<EditHistory> m_history;
    std::shared_ptr<DayClock> m_clock;
};

// One scene held by many closures alike, as each row of the item list holds
// it: a pointer apiece rather than a copy of every handle.
using SharedScene = std::shared_ptr<const Scene>;

// The id of a live (not trashed) list named by the destination, else empty:
// the parent that a new item created there gets.
[[nodiscard]] std::string parent_for_destination(const kuv::Signal<SharedDocuments>& documents,
                                                 std::string_view destination);

// Completes an item, or reopens it when its "done" is exactly "1".
void toggle_done(const Scene& scene, const Document& document);

// Opens the store the running application uses (in memory when
// OSTREL_WALKTHROUGH is "1", else "ostrel-v1.sqlite" in the data directory)
// and loads the scene from it; the error of whichever step failed otherwise.
[[nodiscard]] PersistResult<Scene> open_planner_store(DocumentLoading loading = DocumentLoading::Whole);

} // namespace ostrel
