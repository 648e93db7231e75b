// The planner's replicated document. Every task, note, list, group and step
// is one Document whose fields are multi-value registers keyed by device, so
// copies edited on several devices merge without loss and without a server.
//
//   Document doc{.id = id, .kind = DocumentKind::Task};
//   if (auto written = doc.set(actor, "title", "Buy milk"); !written) { /* refused: written.error() */ }
//   std::string title = doc.get("title");
//
// Everything here is plain data: no storage, no I/O, no messages.
//
// The JSON form has its own reader and writer rather than a general JSON
// library: the reader must refuse repeated members and non-integer numbers, and
// the writer must produce one canonical byte sequence.
#pragma once

#include <ostrel/model/actor.hpp>
#include <ostrel/model/compact_text.hpp>
#include <ostrel/model/flat_map.hpp>
#include <ostrel/model/held_text.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel {

enum class DocumentKind : std::uint8_t { Task = 0, Note = 1, List = 2, Group = 3, Step = 4 };

// The text name of a kind ("task", "note", "list", "group", "step").
std::string_view kind_name(DocumentKind kind);
std::optional<DocumentKind> kind_from_name(std::string_view name);

// The value of one field: the highest write counter of every device that
// wrote it, and its concurrent values keyed by the device that wrote them.
// Kept compact, as nearly every field has one device and a short value:
// its one entry in place, sorted vectors past one, each actor's text held
// once, a short value in place and a long one in a block of its size.
struct Register {
    FlatMap<Actor, std::uint64_t, OneEntry::InPlace> seen;
    FlatMap<Actor, CompactText, OneEntry::InPlace> tips;

    // The winning tip's (actor, value); none for a register without tips.
    // The field name matters only for "done" and "trash", where a concurrent
    // "1" wins over its undoing.
    [[nodiscard]] std::optional<std::pair<std::string_view, std::string_view>>
    pick_tip(std::string_view field_name) const;

    friend bool operator==(const Register&, const Register&) = default;
};

// Why a write was refused or a document is broken.
enum class DocumentError : std::uint8_t {
    UnsupportedVersion, // a document version other than 1
    WrongId,            // the id is not the expected one, or not 32 lower-case hex characters
    NoTitle,            // no "title" field
    TooManyFields,      // more than 1024 fields
    BadActor,           // an actor id that is not 32 lower-case hex characters
    TooManyActors,      // a field written by more than 1024 devices
    CounterOutOfRange,  // a write counter of 0, past 2^63 - 2, or one that cannot grow
    InconsistentField,  // a field without values, or a value of a device it has no counter for
    FieldRefused,       // a name or value the field rules refuse for the kind
    TooLarge,           // a JSON text longer than max_json_bytes
    OtherDocument,      // merge: copies of documents that differ in id, kind or version
};

// The longest JSON text of a document: the reader refuses a longer one unread,
// so no document whose text would be longer is valid, written or merged.
inline constexpr std::size_t max_json_bytes = 2097152; // 2 MiB

// The largest write counter a valid document carries (2^63 - 2).
inline constexpr std::uint64_t max_write_counter = 9223372036854775806ULL;

// Success, or why a write or a document was refused.
using DocumentResult = std::expected<void, DocumentError>;

// One change of a document field, applied by the store with Document::set.
struct FieldEdit {
    std::string name;
    std::string value;
};

// A field's name, held once per process however many documents carry it.
using FieldName = HeldText;

struct Document;

// A document shared read-only: never changed once shared (a new version of
// it is shared anew), so holders copy a pointer and compare addresses.
using DocumentRef = std::shared_ptr<const Document>;
class SharedDocuments;

// The one-byte members sit together after the id, so the document has one
// word of padding rather than two: with its shared count it fits a smaller
// heap block, and there is one per item.
struct Document {
    // Held in place, so a view of a shared document's id lives as long as it.
    DocumentId id;
    std::uint8_t version = 1;
    DocumentKind kind = DocumentKind::Task;
    // Ordered by byte comparison of the names, as every walk over them is.
    FlatMap<FieldName, Register> fields;

    // The field's winning value; the empty text when absent.
    [[nodiscard]] std::string get(std::string_view field_name) const;

    // A local write by the device `actor` (writing the value the field already
    // holds alone changes nothing). A refused write leaves the document unchanged.
    // The write counts one above every counter the field has seen, so it
    // ranks above the values it replaces; near the largest counter it counts
    // one above the device's own instead, which still supersedes the device's
    // earlier write everywhere, so a copy carrying the largest counter does
    // not freeze the field.
    [[nodiscard]] DocumentResult set(std::string_view actor, std::string_view field_name, std::string_view value);

    // Every distinct value among the field's tips, in byte order.
    [[nodiscard]] std::vector<std::string> versions(std::string_view field_name) const;

    // The merge of two copies of one document; why they cannot be merged
    // otherwise (other id, kind or version, inconsistent or malformed copies,
    // or a result that breaks an invariant, such as a text too long to read).
    [[nodiscard]] static std::expected<Document, DocumentError> merge(const Document& local, const Document& remote);

    // Whether the document keeps every invariant and carries the expected id;
    // the first invariant it breaks otherwise.
    [[nodiscard]] DocumentResult validate(std::string_view expected_id) const;

    // The canonical JSON text, or none when the document is broken.
    [[nodiscard]] std::optional<std::string> to_json() const;

    // The document that the text holds, when it is no longer than
    // max_json_bytes, parses, validates and carries the expected id; else none.
    [[nodiscard]] static std::optional<Document> from_json(std::string_view expected_id, std::string_view text);

    // Whether from_json gives this valid document back from its to_json text:
    // not when a field name or value is not UTF-8 (the text carries U+FFFD
    // instead).
    [[nodiscard]] bool reads_back_from_json() const;

    // The parsing step of from_json alone: no size limit, no rule check.
    // The error says where the text went wrong.
    [[nodiscard]] static std::expected<Document, std::string> parse(std::string_view text);

    // The names of the tags set on the document, in field-name order.
    [[nodiscard]] std::vector<std::string> tags() const;

    friend bool operator==(const Document&, const Document&) = default;
};
static_assert(sizeof(Document) == 72);

// Shared documents by id, in byte order of the ids, side by side in one
// vector (a planner holds thousands). Each key views the id of the document
// it maps to, so an id is stored once; the puts and `erase` are the only
// writes, and a put points the key at the new version's id before the
// version it replaces can be released.
class SharedDocuments {
public:
    using value_type = std::pair<std::string_view, DocumentRef>;
    using const_iterator = std::vector<value_type>::const_iterator;

    // Holds the document in place of any version with its id.
    void put(DocumentRef document);
    // Holds the document unless a version with its id is held already.
    void put_if_absent(DocumentRef document);
    // The same as `put` or `put_if_absent` of each in turn, in one pass
    // over the held ones rather than one per document.
    void put_all(std::vector<DocumentRef> documents);
    void put_all_if_absent(std::vector<DocumentRef> documents);
    void erase(std::string_view id);

    [[nodiscard]] const_iterator find(std::string_view id) const;
    [[nodiscard]] bool contains(std::string_view id) const { return find(id) != end(); }
    // The held document with the id; throws std::out_of_range without one.
    [[nodiscard]] const DocumentRef& at(std::string_view id) const;
    [[nodiscard]] const_iterator begin() const { return m_documents.begin(); }
    [[nodiscard]] const_iterator end() const { return m_documents.end(); }
    [[nodiscard]] std::size_t size() const { return m_documents.size(); }
    [[nodiscard]] bool empty() const { return m_documents.empty(); }

    friend bool operator==(const SharedDocuments&, const SharedDocuments&) = default;

private:
    std::vector<value_type> m_documents;

    void put_each(std::vector<DocumentRef> documents, bool replace);
};

// Documents by id, in byte order of the ids.
using Documents = std::map<std::string, Document, std::less<>>;

// Whether the field rules accept this name and value for the document's kind
// (and, for "parent", its id); FieldRefused when they do not.
[[nodiscard]] DocumentResult validate_field(const Document& document, std::string_view field_name,
                                            std::string_view value);

// The normalised form of a tag name typed by the user: trimmed, leading "#"
// removed, trimmed again, lower-cased.
[[nodiscard]] std::string normalize_tag(std::string_view name);

// The longest tag name the field rules accept, in bytes.
inline constexpr std::size_t max_tag_bytes = 80;

// The longest notes ("body") the field rules accept, in bytes.
inline constexpr std::size_t max_body_bytes = 262144;

// Why the field rules refuse a normalised tag name: too long, or holding a
// comma or a control character.
enum class TagRefusal : std::uint8_t { TooLong, Character };
[[nodiscard]] std::optional<TagRefusal> tag_refusal(std::string_view tag);

// 32 bytes of 0-9 and a-f: the form of document ids and device actors.
[[nodiscard]] bool is_well_formed_id(std::string_view text);

// Whether step a comes before step b: by "created" as a number, then by id.
[[nodiscard]] bool compare_steps(const Document& a, const Document& b);

} // namespace ostrel
