/*
 * Answers which rows are linked to a given row through a link table, in both directions, with one
 * cache per direction. A read is served from the cache or rebuilt from the table, and uncommitted
 * edits are then laid over the stored rows. Model changes come in through on_change, which drops
 * the affected lists and announces the link, or clears up after a deleted row. The container is
 * held weakly, so each use locks it first and has an answer for when it is gone.
 */
#include <kuv/base/fnv1a.hpp>
#include <kuv/persistence/key_sql.hpp>
#include <kuv/persistence/many_to_many.hpp>

#include <fmt/format.h>

#include <algorithm>

namespace kuv::persistence {

void ManyToManyRelation::announce(model::KeyHandle model, model::KeyHandle row, const std::string& property) const {
    model::emit({model, row, Fnv1a::of(property)}, property, model::ChangeKind::Linked);
}

// Looks only at uncommitted edits. Without a container, or without an edit for the key, the row
// counts as not deleted.
bool ManyToManyRelation::pending_deletion(model::KeyHandle type, model::KeyHandle key) const {
    auto container = m_container.lock();
    if (!container) return false;
    auto edit = container->pending_edit(type, key);
    return edit && edit->kind == RecordEdit::Kind::Removed;
}

std::vector<model::KeyHandle> ManyToManyRelation::linked(model::KeyHandle row, bool from_left) {
    auto& cache = from_left ? m_rights_cache : m_lefts_cache;
    if (auto cached = cache.find(row); cached != cache.end()) return cached->second;
    // A row waiting to be deleted shows no links, and that empty answer is not cached.
    // on_row_deleted needs the links of just such a row, so it calls query_linked directly.
    if (pending_deletion(from_left ? m_wiring.left_model : m_wiring.right_model, row)) return {};
    return query_linked(row, from_left);
}

// Never reads the cache for its result, but replaces the cached list of this row and direction.
std::vector<model::KeyHandle> ManyToManyRelation::query_linked(model::KeyHandle row, bool from_left) {
    auto container = m_container.lock();
    const model::KeyHandle other_model = from_left ? m_wiring.right_model : m_wiring.left_model;
    std::vector<model::KeyHandle> list;
    if (container) {
        const std::string selected = quote_ident(from_left ? m_wiring.right_column : m_wiring.left_column);
        const std::string matched = quote_ident(from_left ? m_wiring.left_column : m_wiring.right_column);
        // Only the left side has a position order. The selected key comes second, so rows with
        // equal positions still have a fixed order.
        const std::string order = from_left && m_wiring.ordered ? "position, " + selected : selected;
        list = container->query_keys_reporting(
            fmt::format("SELECT {} FROM {} WHERE {} = ? ORDER BY {}", selected, m_wiring.table_sql, matched, order),
            {key_to_sql(row)});
        // The table still holds links to rows whose deletion is not committed yet, so those rows
        // are taken out here.
        std::erase_if(list, [&](model::KeyHandle other) { return pending_deletion(other_model, other); });
        // Lays uncommitted links over the stored list. With stored rights 2 and 5 for row 1, a
        // pending link (1, 3) gives 2, 3, 5, while a pending removal of (1, 5) leaves only 2.
        for (const auto& [link, edit] : container->pending_edits_of_type(m_wiring.link_model)) {
            auto key = model::resolve(link);
            const model::KeyPair* pair = key ? key->as_pair() : nullptr;
            if (!pair || (from_left ? pair->first : pair->second) != row) continue;
            const model::KeyHandle other = from_left ? pair->second : pair->first;
            auto listed = std::ranges::find(list, other);
            if (edit.kind == RecordEdit::Kind::Removed || pending_deletion(other_model, other)) {
                if (listed != list.end()) list.erase(listed);
                continue;
            }
            // A link that is both stored and pending keeps its place, so no row is listed twice.
            if (listed != list.end()) continue;
            std::vector<model::KeyHandle>::iterator place;
            if (from_left && m_wiring.ordered) {
                const double at = position(row, other);
                // Stops at the first strictly greater position, so a new link goes after those
                // with an equal one: position 2 added to 1, 2, 4 lands just before the 4.
                place = std::ranges::find_if(list, [&](model::KeyHandle e) { return position(row, e) > at; });
            } else {
                place = std::ranges::find_if(list, [other](model::KeyHandle e) { return e >= other; });
            }
            list.insert(place, other);
        }
    }
    (from_left ? m_rights_cache : m_lefts_cache)[row] = list;
    return list;
}

// The link store is asked first, so a position it holds wins over the one in the table. The result
// is 0 when neither has one, when the relation is unordered, or when the container is gone.
double ManyToManyRelation::position(model::KeyHandle left, model::KeyHandle right) {
    if (m_wiring.link_store) {
        if (auto stored = m_wiring.link_store->get(left, right)) return *stored;
    }
    auto container = m_container.lock();
    if (!m_wiring.ordered || !container) return 0;
    return container
        ->query_position(fmt::format("SELECT position FROM {} WHERE {} = ? AND {} = ?", m_wiring.table_sql,
                                     quote_ident(m_wiring.left_column), quote_ident(m_wiring.right_column)),
                         {key_to_sql(left), key_to_sql(right)})
        .value_or(0);
}

// One link appears in two lists, the rights of its left row and the lefts of its right row, so
// both must go.
void ManyToManyRelation::invalidate_link(model::KeyHandle left, model::KeyHandle right) {
    m_rights_cache.erase(left);
    m_lefts_cache.erase(right);
}

void ManyToManyRelation::drop_caches() {
    m_rights_cache.clear();
    m_lefts_cache.clear();
}

void ManyToManyRelation::on_change(const model::ModelChange& change) {
    // A path without a row key concerns no single link or row.
    if (change.path.size() < 2 || change.path[1] == model::no_key) return;
    const model::KeyHandle type = change.path[0];
    const model::KeyHandle key = change.path[1];
    // Two path elements mean the row as a whole, more mean something inside it.
    const bool row_change = change.path.size() == 2;
    if (type == m_wiring.link_model) {
        const bool stored_or_removed =
            row_change && (change.kind == model::ChangeKind::Insert || change.kind == model::ChangeKind::Delete);
        // A new position changes the order of the left row's list, so it is handled like an added
        // or removed link.
        const bool moved = !row_change && change.kind == model::ChangeKind::Update && change.property == "position";
        if (stored_or_removed || moved) on_link_changed(key);
    }
    if (!row_change || change.kind != model::ChangeKind::Delete) return;
    if (type == m_wiring.left_model) {
        on_row_deleted(true, key);
    } else if (type == m_wiring.right_model) {
        on_row_deleted(false, key);
    }
}

// The key of a link row is the pair of left and right keys. The caches are dropped before
// announcing, so that a listener that reads the relation at once does not get the old list.
void ManyToManyRelation::on_link_changed(model::KeyHandle key) {
    auto resolved = model::resolve(key);
    const model::KeyPair* pair = resolved ? resolved->as_pair() : nullptr;
    if (!pair) return;
    invalidate_link(pair->first, pair->second);
    announce(m_wiring.left_model, pair->first, m_wiring.name);
    if (m_wiring.inverse_name) announce(m_wiring.right_model, pair->second, *m_wiring.inverse_name);
}

void ManyToManyRelation::on_row_deleted(bool from_left, model::KeyHandle row) {
    auto container = m_container.lock();
    const DeleteRule rule = from_left ? m_wiring.left_rule : m_wiring.right_rule;
    // With no change capture active, the links are not removed one by one: the caches are
    // corrected and the link table is queued for a reload. Only a cascade then still needs the
    // list of linked rows.
    const bool fast = !model::change_capture_active() && container;
    if (fast) {
        (from_left ? m_rights_cache : m_lefts_cache).erase(row);
        // The deleted row may stand in cached lists of the opposite direction, which the orphan
        // check below reads through linked().
        for (auto& [other, list] : from_left ? m_lefts_cache : m_rights_cache) std::erase(list, row);
        container->queue_reload(m_wiring.link_table_name);
        if (rule != DeleteRule::Cascade) return;
    }
    const std::vector<model::KeyHandle> list = query_linked(row, from_left);
    if (list.empty()) return;
    if (!fast && m_wiring.link_store) {
        for (auto other : list) {
            const std::uint64_t left = from_left ? row : other;
            const std::uint64_t right = from_left ? other : row;
            const model::KeyHandle key = model::intern(model::Key::pair(left, right));
            // During capture, a link the store lacks is put in with its position before it is
            // removed, so the removal acts on an entry the store holds.
            if (model::change_capture_active() && m_wiring.link_store->lacks(key)) {
                m_wiring.link_store->upsert({LinkItem{left, right, position(left, right)}});
            }
            m_wiring.link_store->remove("unlink", model::ChangeKind::Delete, key);
        }
    }
    if (rule != DeleteRule::Cascade) return;
    for (auto other : list) {
        const std::vector<model::KeyHandle> remaining = linked(other, !from_left);
        // An orphan has no links left, or only the one to the deleted row. When row 7 goes, a
        // neighbour linked to 7 alone is deleted, and one linked to 7 and 9 stays.
        if (!remaining.empty() && remaining != std::vector<model::KeyHandle>{row}) continue;
        if (from_left) {
            m_wiring.delete_orphan_right(other);
        } else {
            m_wiring.delete_orphan_left(other);
        }
    }
}

} // namespace kuv::persistence
