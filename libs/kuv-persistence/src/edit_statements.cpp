/*
 * Turns pending edits into SQL statements, and into change entries when an observer wants them.
 * Translation first writes the types touched as a whole, then plans the touched records one by one
 * into separate lists of writes and deletes, and finally assembles the writes before the deletes.
 * A plan is a finished statement, a batch of rows of one type, or a reference to a group of keys
 * that share one assignment. Batches and groups keep the place of their first record while later
 * records join them, and are split into statements of limited size only at assembly.
 */
#include <kuv/persistence/edit_statements.hpp>
#include <kuv/persistence/key_sql.hpp>
#include <kuv/persistence/record_sql.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <variant>

namespace kuv::persistence {

namespace {

// Whole rows of one type, collected for multi-row upserts. The model is looked up again by its
// handle at assembly.
struct RowBatch {
    model::KeyHandle type = 0;
    std::vector<std::vector<SqlValue>> rows;
};
// The index refers to m_write_groups or m_delete_groups depending on which plan list holds it, so
// a list must be assembled with its own groups.
struct GroupRef {
    std::size_t index = 0;
};
using Plan = std::variant<SqlStatement, RowBatch, GroupRef>;

SqlStatement single_upsert(const ModelRegistration& model, std::vector<SqlValue> values) {
    return {upsert_statement(model, 1), std::move(values)};
}

void append_upserts(const ModelRegistration& model, const std::vector<std::vector<SqlValue>>& rows,
                    std::vector<SqlStatement>& out) {
    // Must be above zero for the loop to advance. Five rows at 2 per statement give counts of 2, 2
    // and 1.
    const std::size_t per_statement = rows_per_upsert(model);
    for (std::size_t start = 0; start < rows.size(); start += per_statement) {
        const std::size_t count = std::min(per_statement, rows.size() - start);
        SqlStatement statement{upsert_statement(model, count), {}};
        for (std::size_t i = start; i < start + count; ++i) {
            statement.params.insert(statement.params.end(), rows[i].begin(), rows[i].end());
        }
        out.push_back(std::move(statement));
    }
}

// An assignment makes an UPDATE, none makes a DELETE.
SqlStatement keyed_statement(const ModelRegistration& model, const std::optional<Assignment>& assignment,
                             std::string condition, SqlParams condition_params) {
    SqlStatement statement;
    if (assignment) {
        statement.sql = fmt::format("UPDATE {} SET {} WHERE {}", qualified_table(model), assignment->text, condition);
        statement.params = assignment->values;
    } else {
        statement.sql = fmt::format("DELETE FROM {} WHERE {}", qualified_table(model), condition);
    }
    // The placeholders of SET precede those of WHERE in the text, so the condition's parameters go
    // after the assigned values. With two values and three keys, parameters 1 and 2 are the values
    // and 3 to 5 the keys.
    std::ranges::move(condition_params, std::back_inserter(statement.params));
    return statement;
}

SqlStatement one_record_statement(const ModelRegistration& model, const std::optional<Assignment>& assignment,
                                  model::KeyHandle key) {
    SqlCondition condition = model.key_clause(key);
    return keyed_statement(model, assignment, std::move(condition.text), std::move(condition.params));
}

void append_group(const ModelRegistration& model, const KeyedEdit& group, std::vector<SqlStatement>& out) {
    // A lone key uses the model's own key clause. The IN form below reads only the first key
    // column, which is enough because plan_keyed groups only models with exactly one.
    if (group.keys.size() == 1) {
        out.push_back(one_record_statement(model, group.assignment, group.keys.front()));
        return;
    }
    const std::size_t bound = group.assignment ? group.assignment->values.size() : 0;
    // Each statement binds the assigned values again, so its keys get what those leave of the
    // limit. The subtraction is unsigned: without the comparison a larger bound would wrap to a
    // huge count, and an equal one would give 0 and a loop that never advances.
    const std::size_t per_statement = bound >= statement_parameter_limit ? 1 : statement_parameter_limit - bound;
    const std::string key_column = quote_ident(model.key_columns.front());
    for (std::size_t start = 0; start < group.keys.size(); start += per_statement) {
        const std::size_t count = std::min(per_statement, group.keys.size() - start);
        SqlParams keys;
        for (std::size_t i = start; i < start + count; ++i) keys.push_back(key_to_sql(group.keys[i]));
        out.push_back(keyed_statement(model, group.assignment, fmt::format("{} IN ({})", key_column, placeholders(count)),
                                      std::move(keys)));
    }
}

// The assignment of a field edit; none when no field is written.
std::optional<Assignment> field_assignment(const ModelRegistration& model, const std::vector<std::string>& fields,
                                           const std::vector<SqlValue>& values) {
    Assignment assignment;
    for (const auto& field : fields) {
        auto found = std::ranges::find(model.fields, field);
        if (found == model.fields.end()) continue;
        // Fields, columns and values are parallel lists, so the position of the name picks both
        // the column and the value. Names that are not fields of the model were passed over above.
        const auto position = static_cast<std::size_t>(found - model.fields.begin());
        const SqlValue& value = values[position];
        // A deferred column that was never loaded must not be overwritten with NULL.
        if (model.is_deferred(position) && value.is_null()) continue;
        if (!assignment.text.empty()) assignment.text += ", ";
        assignment.text += quote_ident(model.columns[position]) + " = ?";
        assignment.values.push_back(value);
    }
    // An UPDATE cannot have an empty SET clause; on this result plan_record leaves out both the
    // statement and the change entry.
    if (assignment.values.empty()) return std::nullopt;
    return assignment;
}

// Keeps references to the pending edits and the registry, so both must outlive it. run() moves the
// result out, so one object serves for one run.
class Translation final {
public:
    Translation(const PendingEdits& pending, const ModelRegistry& registry, bool with_observer)
        : m_pending(pending), m_registry(registry), m_with_observer(with_observer) {}

    EditStatements run() {
        for (auto type : m_pending.touched_types) store_whole_type(type);
        for (const auto& id : m_pending.touched) plan_record(id);
        // Writes come before deletes whatever order the records were touched in, while the change
        // entries keep the order of planning.
        assemble(m_writes, m_write_groups);
        assemble(m_deletes, m_delete_groups);
        return std::move(m_out);
    }

private:
    const ModelRegistration* registration(model::KeyHandle type) const {
        auto found = m_registry.find(type);
        return found == m_registry.end() ? nullptr : &found->second;
    }

    void note_change(const ModelRegistration& model, model::KeyHandle key, const RecordEdit& edit) {
        if (m_with_observer) m_out.changes.push_back(make_change_entry(model, key, edit, m_pending));
    }

    // Gives each stored row an upsert of its own. plan_record skips the records of these types, so
    // no row is written twice.
    void store_whole_type(model::KeyHandle type) {
        const ModelRegistration* model = registration(type);
        if (!model) return;
        for (auto& [key, values] : model->stored_rows()) {
            m_out.statements.push_back(single_upsert(*model, std::move(values)));
            note_change(*model, key, RecordEdit::stored());
        }
    }

    void plan_record(const RecordId& id) {
        const ModelRegistration* model = registration(id.type);
        if (!model || std::ranges::find(m_pending.touched_types, id.type) != m_pending.touched_types.end()) return;
        // Each id in touched needs an entry in record_edits, or at() throws.
        const RecordEdit& edit = m_pending.record_edits.at(id);
        if (edit.kind == RecordEdit::Kind::Removed) {
            plan_keyed(*model, id, std::nullopt, m_deletes, m_delete_groups);
        } else {
            auto values = model->record_values(id.key);
            // A record without values gets neither a statement nor a change entry.
            if (!values) return;
            if (edit.kind == RecordEdit::Kind::Stored) {
                batch_for(id.type).rows.push_back(std::move(*values));
            } else if (edit.fields.empty()) {
                // An edit that names no fields writes the whole row, as a statement of its own
                // rather than as part of the batch.
                m_writes.emplace_back(single_upsert(*model, std::move(*values)));
            } else {
                auto assignment = field_assignment(*model, edit.fields, *values);
                if (!assignment) return;
                plan_keyed(*model, id, std::move(assignment), m_writes, m_write_groups);
            }
        }
        note_change(*model, id.key, edit);
    }

    void plan_keyed(const ModelRegistration& model, const RecordId& id, std::optional<Assignment> assignment,
                    std::vector<Plan>& plans, EditGroups& groups) {
        // With several key columns a record cannot be addressed by an IN list over one column, so
        // it gets its own statement.
        if (model.key_columns.size() != 1) {
            plans.emplace_back(one_record_statement(model, assignment, id.key));
            return;
        }
        const std::size_t index = groups.add(id.type, std::move(assignment), id.key);
        // The reference is planned only while the group holds a single key; keys that join later
        // raise the count and plan nothing. Three records with the same assignment in one group
        // thus leave one reference, placed where the first was touched.
        if (groups.group(index).keys.size() == 1) plans.emplace_back(GroupRef{index});
    }

    RowBatch& batch_for(model::KeyHandle type) {
        // The map holds a position because m_writes may reallocate as it grows. The size before
        // the append is the index the batch will have: with two plans in the list it is 2. The
        // returned reference is good only until the next plan is added.
        auto [position, inserted] = m_batch_positions.try_emplace(type, m_writes.size());
        if (inserted) m_writes.emplace_back(RowBatch{type, {}});
        return std::get<RowBatch>(m_writes[position->second]);
    }

    void assemble(std::vector<Plan>& plans, const EditGroups& groups) {
        for (auto& plan : plans) {
            if (auto* statement = std::get_if<SqlStatement>(&plan)) {
                m_out.statements.push_back(std::move(*statement));
            } else if (auto* batch = std::get_if<RowBatch>(&plan)) {
                // The lookup cannot give null here, since batches and groups are planned only
                // after plan_record found the type in the same registry.
                append_upserts(*registration(batch->type), batch->rows, m_out.statements);
            } else {
                const KeyedEdit& group = groups.group(std::get<GroupRef>(plan).index);
                append_group(*registration(group.model), group, m_out.statements);
            }
        }
    }

    const PendingEdits& m_pending;
    const ModelRegistry& m_registry;
    bool m_with_observer;
    std::vector<Plan> m_writes;
    std::vector<Plan> m_deletes;
    EditGroups m_write_groups;
    EditGroups m_delete_groups;
    std::unordered_map<model::KeyHandle, std::size_t> m_batch_positions;
    EditStatements m_out;
};

} // namespace

EditStatements build_edit_statements(const PendingEdits& pending, const ModelRegistry& registry, bool with_observer) {
    return Translation(pending, registry, with_observer).run();
}

} // namespace kuv::persistence
