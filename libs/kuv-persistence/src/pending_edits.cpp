/*
 * Collects uncommitted changes until a commit and prepares them for writing. record folds a stream
 * of model changes into one edit per record, while touched keeps the order in which records first
 * appeared and the origin lists remember who made the changes. merge_newer joins a later
 * collection to this one. EditGroups then puts records that get the same assignment together,
 * using values_hash to find candidates quickly.
 */
#include <kuv/base/fnv1a.hpp>
#include <kuv/persistence/pending_edits.hpp>

#include <algorithm>
#include <bit>
#include <cstring>

namespace kuv::persistence {

namespace {

// Keeps first-seen order and drops duplicates by a linear search.
template <class T>
void append_missing(std::vector<T>& list, const T& item) {
    if (std::ranges::find(list, item) == list.end()) list.push_back(item);
}

template <class T>
void append_all_missing(std::vector<T>& list, const std::vector<T>& items) {
    for (const auto& item : items) append_missing(list, item);
}

// Reduces a record's changes to their net effect. Updates of title, done and title again leave the
// fields title and done, and a later Delete replaces them with a removal. An Insert after a Delete
// makes the record stored again.
void apply_kind(RecordEdit& edit, const model::ModelChange& change) {
    switch (change.kind) {
    case model::ChangeKind::Update:
        // A stored or removed edit covers the whole record, so single fields are not added to it.
        if (edit.kind == RecordEdit::Kind::Fields && change.path.size() >= 3) append_missing(edit.fields, change.property);
        break;
    case model::ChangeKind::Insert: edit = RecordEdit::stored(); break;
    case model::ChangeKind::Delete: edit = RecordEdit::removed(); break;
    default: break;
    }
}

} // namespace

void PendingEdits::record(const model::ModelChange& change, const ModelRegistry& registry) {
    if (change.path.empty()) return;
    const model::KeyHandle type = change.path[0];
    // Types that the registry does not know are not persisted here, so their changes leave no
    // trace.
    if (!registry.contains(type)) return;
    // A path with only a type concerns the type as a whole and creates no record edit.
    if (change.path.size() == 1) {
        append_missing(touched_types, type);
        auto& origins = type_origins[type];
        if (change.origin) append_missing(origins, *change.origin);
        return;
    }
    const RecordId id{type, change.path[1]};
    // A relation announcement changes no stored value; noting it would make
    // the commit rewrite the whole record.
    if (id.key == model::no_key || change.kind == model::ChangeKind::Linked) return;
    auto [edit, inserted] = record_edits.try_emplace(id);
    // Only the first change to a record adds it to these lists, so each key stands there once.
    if (inserted) {
        touched.push_back(id);
        keys_by_type[type].push_back(id.key);
    }
    auto& origins = record_origins[id];
    if (change.origin) append_missing(origins, *change.origin);
    apply_kind(edit->second, change);
}

void PendingEdits::merge_newer(PendingEdits newer) {
    append_all_missing(touched, newer.touched);
    append_all_missing(touched_types, newer.touched_types);
    for (auto& [id, edit] : newer.record_edits) {
        // The edit is passed as a copy, so it is still intact for the branches below when an older
        // one exists.
        auto [older, inserted] = record_edits.try_emplace(id, edit);
        if (inserted) continue;
        if (older->second.kind == RecordEdit::Kind::Fields && edit.kind == RecordEdit::Kind::Fields) {
            // Two field edits are joined: title, done with done, note gives title, done, note.
            append_all_missing(older->second.fields, edit.fields);
        } else {
            older->second = std::move(edit);
        }
    }
    for (auto& [type, keys] : newer.keys_by_type) append_all_missing(keys_by_type[type], keys);
    for (auto& [id, origins] : newer.record_origins) append_all_missing(record_origins[id], origins);
    for (auto& [type, origins] : newer.type_origins) append_all_missing(type_origins[type], origins);
}

ChangeEntry make_change_entry(const ModelRegistration& model, model::KeyHandle key, RecordEdit edit,
                              const PendingEdits& pending) {
    ChangeEntry entry{model.key_clause(key).params, {}, std::move(edit), model.name};
    // The lookup works only if model_type yields the same handle that record took from the change
    // path. Without a match the origins stay empty.
    if (auto found = pending.record_origins.find(RecordId{model_type(model.name), key}); found != pending.record_origins.end()) {
        entry.origins = found->second;
    }
    return entry;
}

// Different values can share a hash, so equality must still be checked, as EditGroups::add does.
std::uint64_t values_hash(std::span<const SqlValue> values) {
    Fnv1a hash;
    auto feed = [&hash](const void* data, std::size_t size) { hash.add(data, size); };
    auto feed_number = [&feed](std::uint64_t bits) {
        std::uint8_t bytes[8];
        // Feeds the lowest byte first whatever the machine's byte order, so 258 goes in as 2, 1
        // and six zeros.
        for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
        feed(bytes, 8);
    };
    for (const auto& value : values) {
        // The kind goes in before the content, so the integer 1 and the real 1.0, or a text and a
        // blob with the same bytes, feed different input.
        const auto tag = static_cast<std::uint8_t>(value.kind());
        feed(&tag, 1);
        if (auto integer = value.as_int()) feed_number(static_cast<std::uint64_t>(*integer));
        if (auto real = value.as_real()) feed_number(std::bit_cast<std::uint64_t>(*real));
        if (auto text = value.text_if()) feed(text->data(), text->size());
        if (auto blob = value.as_blob()) feed(blob->data(), blob->size());
    }
    return hash.value();
}

std::size_t EditGroups::GroupKeyHash::operator()(const GroupKey& key) const noexcept {
    return std::hash<std::string>()(key.text) ^ (key.type * 0x9E3779B97F4A7C15ULL) ^ key.hash;
}

// Returns the index of the group that took the key. Keys 1 and 2 with the same type and assignment
// both give 0, and key 3 with another assignment gives 1. A missing assignment counts as a case of
// its own.
std::size_t EditGroups::add(model::KeyHandle type, std::optional<Assignment> assignment, model::KeyHandle key) {
    GroupKey group_key{assignment ? assignment->text : std::string(), type, assignment ? values_hash(assignment->values) : 0};
    if (auto found = m_index.find(group_key); found != m_index.end()) {
        KeyedEdit& group = m_groups[found->second];
        // A matching index entry proves only equal hashes of the values, so the values themselves
        // are compared before the key joins the group.
        const bool same = group.assignment.has_value() == assignment.has_value() &&
                          (!assignment || group.assignment->values == assignment->values);
        if (same) {
            group.keys.push_back(key);
            return found->second;
        }
    }
    m_groups.push_back(KeyedEdit{{key}, type, std::move(assignment)});
    // When two value lists share a hash, the entry now points to the newer group. The older one
    // keeps its keys and its index but takes no more.
    m_index.insert_or_assign(std::move(group_key), m_groups.size() - 1);
    return m_groups.size() - 1;
}

} // namespace kuv::persistence
