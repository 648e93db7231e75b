// The model edits a container has noted but not yet written: per record what
// must reach the database (some fields, the whole record, its removal) and
// who changed it. The change kinds of the feed map as Update to a field
// change, Insert to a stored record, Delete to a removed one.
//
// A change path is [model, record, field hash...]: one element names a whole
// type, two a record, three or more a field. A relation's Linked announcement
// marks live queries watching the junction but is not noted here: noted, it
// would leave an empty field list that the commit writes as a whole-record
// upsert.
#pragma once

#include <kuv/model/change_feed.hpp>
#include <kuv/persistence/model_registration.hpp>

#include <unordered_map>

namespace kuv::persistence {

struct RecordEdit {
    enum class Kind : std::uint8_t { Fields, Stored, Removed };
    Kind kind = Kind::Fields;
    std::vector<std::string> fields; // changed field names of Fields, in first-change order

    static RecordEdit stored() { return {Kind::Stored, {}}; }
    static RecordEdit removed() { return {Kind::Removed, {}}; }
    friend bool operator==(const RecordEdit&, const RecordEdit&) = default;
};

// (model type, record key)
struct RecordId {
    model::KeyHandle type = 0;
    model::KeyHandle key = 0;
    friend bool operator==(const RecordId&, const RecordId&) = default;
};

struct RecordIdHash {
    std::size_t operator()(const RecordId& id) const noexcept { return std::hash<model::KeyHandle>()(id.type * 31 + id.key); }
};

struct PendingEdits {
    std::vector<RecordId> touched;
    std::vector<model::KeyHandle> touched_types;
    std::unordered_map<RecordId, RecordEdit, RecordIdHash> record_edits;
    std::unordered_map<model::KeyHandle, std::vector<model::KeyHandle>> keys_by_type;
    std::unordered_map<RecordId, std::vector<std::string>, RecordIdHash> record_origins;
    std::unordered_map<model::KeyHandle, std::vector<std::string>> type_origins;

    // Notes one announcement of a registered model.
    void record(const model::ModelChange& change, const ModelRegistry& registry);
    [[nodiscard]] bool empty() const { return touched_types.empty() && record_edits.empty(); }
    // Lays edits noted later on top of these: lists gain what they lack, two
    // field edits merge their names, any other pair takes the newer edit.
    void merge_newer(PendingEdits newer);
};

// One committed record change as a change observer receives it.
struct ChangeEntry {
    SqlParams key_values;
    std::vector<std::string> origins;
    RecordEdit edit;
    std::string table; // the model's name
};

ChangeEntry make_change_entry(const ModelRegistration& model, model::KeyHandle key, RecordEdit edit,
                              const PendingEdits& pending);

struct Assignment {
    std::string text;
    SqlParams values;
};

// One statement being assembled for many records of one type.
struct KeyedEdit {
    std::vector<model::KeyHandle> keys;
    model::KeyHandle model = 0;
    std::optional<Assignment> assignment; // none for a delete
};

// Groups records whose edits are the same statement apart from the key.
class EditGroups final {
public:
    // Index of the group the key joined or opened.
    std::size_t add(model::KeyHandle type, std::optional<Assignment> assignment, model::KeyHandle key);
    [[nodiscard]] const KeyedEdit& group(std::size_t index) const { return m_groups[index]; }

private:
    struct GroupKey {
        std::string text;
        model::KeyHandle type;
        std::uint64_t hash;
        friend bool operator==(const GroupKey&, const GroupKey&) = default;
    };
    struct GroupKeyHash {
        std::size_t operator()(const GroupKey& key) const noexcept;
    };
    std::vector<KeyedEdit> m_groups;
    std::unordered_map<GroupKey, std::size_t, GroupKeyHash> m_index;
};

// FNV-1a over the values' kind tags and payloads (little-endian numbers).
std::uint64_t values_hash(std::span<const SqlValue> values);

} // namespace kuv::persistence
