// The list view's model: only a count of rows. Cells are bound by position
// and never read their item, so a row costs nothing until GTK asks for its
// item, which is then a fresh placeholder object. A splice of thousands of
// rows is one count change and one `items-changed`, where a string list
// made or freed an object per row.
#pragma once

#include <gio/gio.h>

struct KuvRowCount;

namespace kuv::gtk::lists {

// A new model of no rows; the caller owns the reference.
KuvRowCount* new_row_count_model();

guint row_count(KuvRowCount* model);

// At `position`, `removed` rows go and `added` come; the caller keeps the
// range within the rows.
void splice_row_count(KuvRowCount* model, guint position, guint removed, guint added);

GListModel* as_list_model(KuvRowCount* model);

} // namespace kuv::gtk::lists
