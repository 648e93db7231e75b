// Turns pending edits into the ordered statements of one commit: upserts of
// whole-type changes, then stores and updates in first-touch order, then
// deletes; records of one type that get the same statement share it, and
// every combined statement stays within the parameter limit.
#pragma once

#include <kuv/persistence/pending_edits.hpp>

namespace kuv::persistence {

struct EditStatements {
    std::vector<SqlStatement> statements;
    std::vector<ChangeEntry> changes; // only with an observer
};

EditStatements build_edit_statements(const PendingEdits& pending, const ModelRegistry& registry, bool with_observer);

} // namespace kuv::persistence
