/*
 * Keeps the ordered children of each parent and, in reverse, the parent of each listed child.
 * Lists are read from the child table, corrected by uncommitted edits and cached until a change
 * touches them. on_change sorts incoming changes into inserts, deletions, moves and reorderings,
 * each of which invalidates the parents concerned and then announces them. A deleted parent also
 * has the relation's delete rule applied to its children. The reverse cache serves as the record
 * of where a child was before a change, so it must be read before invalidate clears it.
 */
#include <kuv/base/fnv1a.hpp>
#include <kuv/persistence/key_sql.hpp>
#include <kuv/persistence/one_to_many.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <limits>

namespace kuv::persistence {

namespace {

bool is_key(model::KeyHandle key) { return key != model::no_key; }

} // namespace

// The path has three elements and the kind is Linked, so on_change ignores it if it comes back
// here, and PendingEdits::record does not note it as an edit.
void OneToManyRelation::announce(model::KeyHandle parent) const {
    model::emit({m_wiring.parent_model, parent, Fnv1a::of(m_wiring.name)}, m_wiring.name, model::ChangeKind::Linked);
}

std::vector<model::KeyHandle> OneToManyRelation::children(model::KeyHandle parent) {
    if (auto cached = m_children_cache.find(parent); cached != m_children_cache.end()) return cached->second;
    auto container = m_container.lock();
    // Returns before anything is cached, so this empty list is not remembered as the parent's
    // children.
    if (!container) return {};
    // The key is the last sort term and settles ties. Without an order column it is the first term
    // as well.
    const std::string sql = fmt::format("SELECT {0} FROM {1} WHERE {2} = ? ORDER BY {3}, {0}", quote_ident(m_wiring.key_column),
                                        m_wiring.table_sql, quote_ident(m_wiring.foreign_key_column),
                                        quote_ident(m_wiring.order_column.value_or(m_wiring.key_column)));
    std::vector<model::KeyHandle> list = container->query_keys_reporting(sql, {key_to_sql(parent)});
    merge_pending(*container, parent, list);
    // Both caches are filled together, and invalidate clears them together.
    for (auto child : list) m_parent_cache[child] = parent;
    m_children_cache[parent] = list;
    return list;
}

void OneToManyRelation::merge_pending(ModelContainer& container, model::KeyHandle parent,
                                      std::vector<model::KeyHandle>& list) const {
    for (const auto& [child, edit] : container.pending_edits_of_type(m_wiring.child_model)) {
        // An uncommitted edit can take a child away, by removal or by a move to another parent, or
        // bring in one the table does not yet show under this parent.
        const bool belongs = edit.kind != RecordEdit::Kind::Removed && m_wiring.pending_parent(child) == parent;
        auto listed = std::ranges::find(list, child);
        if (listed != list.end() && !belongs) list.erase(listed);
        if (listed != list.end() || !belongs) continue;
        std::vector<model::KeyHandle>::iterator place;
        if (!m_wiring.order_property) {
            // Without an order property the list runs by key: child 4 joining 2, 3, 7 is placed
            // before the 7.
            place = std::ranges::find_if(list, [child](model::KeyHandle other) { return other >= child; });
        } else {
            // A child without a sort value counts as infinity, so no listed value is greater and
            // it goes last. Otherwise it goes after equal values: 2 joining 1, 2, 5 lands before
            // the 5.
            const double key = m_wiring.sort_key(child).value_or(std::numeric_limits<double>::infinity());
            place = std::ranges::find_if(list, [&](model::KeyHandle other) { return m_wiring.sort_key(other).value_or(0) > key; });
        }
        list.insert(place, child);
    }
}

// Also forgets the parent of each listed child, so a caller that still needs a former parent must
// fetch it first. Does nothing when the parent has no cached list.
void OneToManyRelation::invalidate(model::KeyHandle parent) {
    auto cached = m_children_cache.find(parent);
    if (cached == m_children_cache.end()) return;
    for (auto child : cached->second) m_parent_cache.erase(child);
    m_children_cache.erase(cached);
}

void OneToManyRelation::drop_caches() {
    m_children_cache.clear();
    m_parent_cache.clear();
}

// Asks the table alone and ignores uncommitted edits, which is how on_foreign_key_changed learns
// the parent from before a move. Empty when the table has no such child.
std::optional<model::KeyHandle> OneToManyRelation::stored_parent(ModelContainer& container, model::KeyHandle child) const {
    const std::string sql = fmt::format("SELECT {} FROM {} WHERE {} = ?", quote_ident(m_wiring.foreign_key_column),
                                        m_wiring.table_sql, quote_ident(m_wiring.key_column));
    auto keys = container.query_keys_reporting(sql, {key_to_sql(child)});
    if (keys.empty()) return std::nullopt;
    return keys.front();
}

// Tries the cache, then the uncommitted edit, then the table. The edit must come before the table,
// which still holds the old parent until the commit.
std::optional<model::KeyHandle> OneToManyRelation::parent_of(model::KeyHandle child) {
    if (auto cached = m_parent_cache.find(child); cached != m_parent_cache.end()) return cached->second;
    if (auto pending = m_wiring.pending_parent(child)) return pending;
    auto container = m_container.lock();
    if (!container) return std::nullopt;
    return stored_parent(*container, child);
}

void OneToManyRelation::on_change(const model::ModelChange& change) {
    if (change.path.size() < 2 || !is_key(change.path[1])) return;
    const model::KeyHandle type = change.path[0];
    const model::KeyHandle id = change.path[1];
    if (change.path.size() == 2) {
        // These checks do not exclude each other. In a relation from a model to itself, a deleted
        // row is handled first as a child and then as a parent.
        if (type == m_wiring.child_model && change.kind == model::ChangeKind::Insert) on_child_inserted(id);
        if (type == m_wiring.child_model && change.kind == model::ChangeKind::Delete) on_child_deleted(id);
        if (type == m_wiring.parent_model && change.kind == model::ChangeKind::Delete) on_parent_deleted(id);
        return;
    }
    if (type != m_wiring.child_model || change.kind != model::ChangeKind::Update) return;
    if (change.property == m_wiring.foreign_key_property) {
        // An absent order property equals no property name, so an unordered relation never gets
        // here.
        on_foreign_key_changed(id);
    } else if (change.property == m_wiring.order_property) {
        on_order_changed(id);
    }
}

void OneToManyRelation::on_child_inserted(model::KeyHandle child) {
    // The new row may not be in the table yet, so its parent is taken from the pending edit. A
    // child without a parent changes no list.
    if (auto parent = m_wiring.pending_parent(child)) {
        invalidate(*parent);
        announce(*parent);
    }
}

void OneToManyRelation::on_child_deleted(model::KeyHandle child) {
    std::optional<model::KeyHandle> parent;
    // The cached parent comes first because it needs no query and is still known when the table no
    // longer has the child.
    if (auto cached = m_parent_cache.find(child); cached != m_parent_cache.end()) parent = cached->second;
    if (!parent) {
        auto container = m_container.lock();
        // While committed rows are read back, the database no longer knows the child.
        if (container && container->reloading()) return;
        parent = parent_of(child);
        if (!parent) return;
    }
    invalidate(*parent);
    announce(*parent);
}

// A move touches two lists. When child 5 goes from parent 1 to parent 2, both are invalidated and
// announced. If the parent turns out to be the same, it is announced once.
void OneToManyRelation::on_foreign_key_changed(model::KeyHandle child) {
    const std::optional<model::KeyHandle> now = m_wiring.pending_parent(child);
    std::optional<model::KeyHandle> before;
    if (auto cached = m_parent_cache.find(child); cached != m_parent_cache.end()) {
        // While committed rows are read back, the table cannot be asked for the former parent, so
        // only the cache can name it.
        before = cached->second;
    } else if (auto container = m_container.lock(); container && !container->reloading()) {
        before = stored_parent(*container, child);
    }
    if (before) {
        invalidate(*before);
        announce(*before);
    }
    if (now && now != before) {
        invalidate(*now);
        announce(*now);
    }
}

void OneToManyRelation::on_order_changed(model::KeyHandle child) {
    if (auto parent = parent_of(child)) {
        invalidate(*parent);
        announce(*parent);
    }
}

void OneToManyRelation::on_parent_deleted(model::KeyHandle parent) {
    auto container = m_container.lock();
    if (!model::change_capture_active() && m_wiring.rule != DeleteRule::Deny) {
        // Written children are left to the database's own action, which the
        // commit reads back; only children that exist in memory alone are handled.
        invalidate(parent);
        if (!container) return;
        container->queue_reload(m_wiring.child_table_name);
        for (const auto& [child, edit] : container->pending_edits_of_type(m_wiring.child_model)) {
            // Skips edits of other kinds and children that belong to another parent.
            if (edit.kind != RecordEdit::Kind::Stored || m_wiring.pending_parent(child) != parent) continue;
            if (m_wiring.rule == DeleteRule::Unlink) {
                m_wiring.set_parent(child, std::nullopt);
            } else {
                m_wiring.delete_child(child);
            }
        }
        return;
    }
    // The list must be taken before invalidate, and the copy stays valid while the calls below
    // change the caches.
    const std::vector<model::KeyHandle> list = children(parent);
    invalidate(parent);
    if (list.empty()) return;
    // Unlink and Cascade reach this point only while change capture is active. Here each child,
    // stored or pending, is changed through the model, not by the database. Deny comes here in
    // either case.
    switch (m_wiring.rule) {
    case DeleteRule::Unlink:
        // Loads all the children in one call before the first of them is changed.
        m_wiring.load_rows(list);
        for (auto child : list) m_wiring.set_parent(child, std::nullopt);
        break;
    case DeleteRule::Cascade:
        if (model::change_capture_active()) m_wiring.load_rows(list);
        for (auto child : list) m_wiring.delete_child(child);
        break;
    case DeleteRule::Deny:
        // The deletion has already happened when this change arrives, so the rule can only report
        // it. Nothing is reported when the parent had no children.
        if (container) {
            container->report_text(fmt::format(
                "deny: `{}` was deleted while `{}` rows still reference it — use ModelContainer::delete for deny relations",
                m_wiring.name, m_wiring.foreign_key_property));
        }
        break;
    }
}

} // namespace kuv::persistence
