/*
 * Provides a list model that stores just a number of rows: each request for an item makes a new,
 * empty GObject, so nothing is kept per row. Changes go through splice_row_count, which adjusts
 * the number and tells the model's listeners which positions changed.
 */
#include "row_count_model.hpp"

// The GObject boilerplate names its functions after the type.
struct KuvRowCount {
    GObject parent_instance;
    guint count;
};
struct KuvRowCountClass {
    GObjectClass parent_class;
};

namespace {

GType row_count_item_type(GListModel*) { return G_TYPE_OBJECT; }

guint row_count_n_items(GListModel* model) { return reinterpret_cast<KuvRowCount*>(model)->count; }

gpointer row_count_item(GListModel* model, guint position) {
    if (position >= reinterpret_cast<KuvRowCount*>(model)->count) return nullptr;
    return g_object_new(G_TYPE_OBJECT, nullptr);
}

void kuv_row_count_list_model_init(GListModelInterface* iface) {
    iface->get_item_type = row_count_item_type;
    iface->get_n_items = row_count_n_items;
    iface->get_item = row_count_item;
}

} // namespace

G_DEFINE_TYPE_WITH_CODE(KuvRowCount, kuv_row_count, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(G_TYPE_LIST_MODEL, kuv_row_count_list_model_init))

static void kuv_row_count_class_init(KuvRowCountClass*) {}
static void kuv_row_count_init(KuvRowCount* self) { self->count = 0; }

namespace kuv::gtk::lists {

KuvRowCount* new_row_count_model() { return static_cast<KuvRowCount*>(g_object_new(kuv_row_count_get_type(), nullptr)); }

guint row_count(KuvRowCount* model) { return model->count; }

void splice_row_count(KuvRowCount* model, guint position, guint removed, guint added) {
    if (removed == 0 && added == 0) return;
    // The count changes before the signal, because listeners read it back while handling it. With
    // 10 rows, removing 2 and adding 5 gives 13. The caller must keep position + removed within
    // the old count.
    model->count = model->count - removed + added;
    g_list_model_items_changed(G_LIST_MODEL(model), position, removed, added);
}

GListModel* as_list_model(KuvRowCount* model) { return G_LIST_MODEL(model); }

} // namespace kuv::gtk::lists
