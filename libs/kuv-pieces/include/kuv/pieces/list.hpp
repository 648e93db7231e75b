// The List piece: one row per item of a reactive source, shown in a native,
// lazily populated list ("kuv.list"). No node is made per row: the native
// list pulls counts, row ids and content through a driver record, content
// is built per cell under the row's own owner from a pair of row signals,
// and the rows follow the source by splices or a reload. User actions (and
// the automation's, through the same guards) come back to the host's
// callbacks as node events.
//
//   auto list = List<Task, std::string>(ListSource<Task, std::string>(
//                   [=] { return tasks.get(); }, [](const Task& task) { return task.id; }),
//                   [](RowSignals<Task, std::string> row) {
//                       return erase(label(project(row.item, [](const Task& task) { return task.title; })));
//                   })
//                   .on_select([=](std::string id) { open(id); });
//   mount_piece(std::move(list), parent);
#pragma once

#include <kuv/base/panic.hpp>
#include <kuv/pieces/collection_builders.hpp>
#include <kuv/pieces/detail/list_core.hpp>
#include <kuv/pieces/row_source.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kuv {

template <class T, class K>
using RowBuilder = std::function<AnyPieceBox(RowSignals<T, K>)>;

// Two-way binding of a single selection by row id.
template <class K>
struct SelectionBinding {
    std::function<std::optional<std::uint64_t>()> current;  // read tracked
    std::function<void()> changed;                          // after every user selection
    std::function<std::uint64_t(K)> select_key;             // the user chose this row
};

struct DeleteAction {
    explicit DeleteAction(std::function<void(std::size_t row)> on_delete)
        : on_delete(share<void(std::size_t)>(std::move(on_delete))) {}
    DeleteAction label(Text text) && { return set(m_label, std::move(text)); }
    DeleteAction guard(std::function<bool(std::size_t row)> allow) && {
        return set(m_guard, share<bool(std::size_t)>(std::move(allow)));
    }
    DeleteAction enabled(ReactiveFlag flag) && { return set(m_enabled, std::move(flag)); }

    detail::ListParts::Deletion parts() && { return {std::move(m_label), on_delete, m_guard, std::move(m_enabled)}; }

private:
    template <class Field, class V>
    DeleteAction set(Field& field, V value) {
        field = std::move(value);
        return std::move(*this);
    }
    Shared<void(std::size_t)> on_delete;
    std::optional<Text> m_label;
    Shared<bool(std::size_t)> m_guard;
    ReactiveFlag m_enabled = true;
};

namespace detail {

template <class T, class K>
class TypedRowModel final : public ListRowModel {
public:
    TypedRowModel(std::shared_ptr<RowSource<T, K>> rows, Shared<AnyPieceBox(RowSignals<T, K>)> row_builder,
                  Shared<AnyPieceBox(RowSignals<T, K>)> header_builder)
        : m_rows(std::move(rows)), m_row_builder(std::move(row_builder)), m_header_builder(std::move(header_builder)) {}

    std::vector<std::uint64_t> refresh_keys() override { return m_rows->refresh_keys(); }
    std::optional<std::vector<std::uint64_t>> changed_ids() override { return m_rows->changed_ids(); }
    std::optional<RowSplices> splices() override { return m_rows->splices(); }
    bool reload_told() override { return m_rows->reload_told(); }
    std::size_t len() override { return m_rows->len(); }
    std::vector<std::uint64_t> ids() override { return m_rows->ids(); }
    std::optional<std::uint64_t> id_at(std::size_t row) override { return m_rows->id_at(row); }
    bool move_row(std::size_t from, std::size_t to) override { return m_rows->move_row(from, to); }
    bool remove_row(std::size_t row) override { return m_rows->remove_row(row); }

    std::shared_ptr<const CellRebind> build(Content content, std::size_t row, NodeId cell) override {
        const auto& builder = content == Content::Row ? m_row_builder : m_header_builder;
        auto pair = m_rows->row_signals(row);
        if (!pair || !builder) return std::make_shared<const CellRebind>([](std::uint64_t) {});
        // The content under an owner of its own, below the one of the row's signals.
        const Owner content_owner = create_owner();
        with_owner(content_owner, [&] { std::move(*(*builder)(*pair)).mount(cell); });
        return std::make_shared<const CellRebind>(
            [rows = m_rows, pair = *pair](std::uint64_t to) { rows->write_row(to, pair); });
    }

private:
    std::shared_ptr<RowSource<T, K>> m_rows;
    Shared<AnyPieceBox(RowSignals<T, K>)> m_row_builder;
    Shared<AnyPieceBox(RowSignals<T, K>)> m_header_builder;
};

} // namespace detail

template <class T, class K>
struct ListSettings {
    std::optional<ListSource<T, K>> source;  // taken by the mount
    Shared<AnyPieceBox(RowSignals<T, K>)> row_builder;
    Shared<AnyPieceBox(RowSignals<T, K>)> section_header;
    Shared<std::uint64_t(std::size_t)> section_of;
    Shared<void(K)> on_select;
    Shared<void(K)> on_activate;
    Shared<void(std::vector<K>)> on_select_many;
    std::optional<SelectionBinding<K>> selection_binding;
    detail::ListParts parts;

    NodeId mount(NodeId parent) && {
        // A moved-from value keeps an engaged optional with empty holders.
        auto taken = std::exchange(source, std::nullopt);
        if (!taken || !taken->source) throw Panic("List built once");
        auto rows = std::make_shared<RowSource<T, K>>(taken->source, taken->key, taken->splices);
        auto key_of = [rows](std::size_t row) { return rows->key_at(row); };
        if (on_select)
            parts.on_select = [key_of, call = on_select](std::size_t row) {
                if (auto key = key_of(row)) (*call)(std::move(*key));
            };
        if (on_activate)
            parts.on_activate = [key_of, call = on_activate](std::size_t row) {
                if (auto key = key_of(row)) (*call)(std::move(*key));
            };
        if (on_select_many)
            parts.on_select_many = [key_of, call = on_select_many](const std::vector<std::size_t>& positions) {
                std::vector<K> keys;
                for (const std::size_t row : positions)
                    if (auto key = key_of(row)) keys.push_back(std::move(*key));
                (*call)(std::move(keys));
            };
        if (selection_binding)
            parts.selection_binding = detail::ListParts::SelectionBinding{
                selection_binding->current, selection_binding->changed,
                [key_of, select = selection_binding->select_key](std::size_t row) -> std::optional<std::uint64_t> {
                    auto key = key_of(row);
                    if (!key) return std::nullopt;
                    return select(std::move(*key));
                }};
        if (section_of) parts.section_of = [call = section_of](std::size_t row) { return (*call)(row); };
        auto model = std::make_shared<detail::TypedRowModel<T, K>>(rows, row_builder, section_header);
        return detail::mount_list(parent, std::move(parts), std::move(model));
    }
};

template <class T, class K>
class List : public Piece<ListSettings<T, K>> {
    using Base = Piece<ListSettings<T, K>>;

public:
    List(ListSource<T, K> source, RowBuilder<T, K> row_builder) : Base(ListSettings<T, K>{}) {
        this->props.source = std::move(source);
        this->props.row_builder = share<AnyPieceBox(RowSignals<T, K>)>(std::move(row_builder));
    }

    List row_height(double height) && {
        parts().row_height_tag = 0;
        parts().row_height = height;
        return std::move(*this);
    }
    List stick_to_end(double threshold) && { return set(parts().stick_to_end, threshold); }
    List delete_action(DeleteAction action) && { return set(parts().delete_action, std::move(action).parts()); }
    List on_select(std::function<void(K)> call) && { return set(this->props.on_select, share<void(K)>(std::move(call))); }
    List on_activate(std::function<void(K)> call) && {
        return set(this->props.on_activate, share<void(K)>(std::move(call)));
    }
    List on_select_many(std::function<void(std::vector<K>)> call) && {
        return set(this->props.on_select_many, share<void(std::vector<K>)>(std::move(call)));
    }
    // The rows to show as selected, as positions; read tracked.
    List selection(std::function<std::vector<std::size_t>()> rows) && { return set(parts().selection, std::move(rows)); }
    List selection_binding(SelectionBinding<K> binding) && {
        return set(this->props.selection_binding, std::move(binding));
    }
    // Each change after the first scrolls the list to its end.
    template <class V>
    List scroll_to_end_trigger(Signal<V> trigger) && {
        return set(parts().track_scroll_to_end_trigger, std::function<void()>([trigger] { track(trigger.key()); }));
    }
    List scroll_request(detail::ListParts::ScrollRequest request) && { return set(parts().scroll_request, std::move(request)); }
    // The source the first and last visible rows are written to.
    List visible_range(AccessorSignal<std::pair<std::uint64_t, std::uint64_t>> rows) && {
        return set(parts().visible_range, rows);
    }
    // Called with the distance to the end once the list comes within the
    // threshold of it, and again only after it was scrolled back beyond.
    List end_reached(double threshold, std::function<void(double distance)> call) && {
        return set(parts().end_reached, detail::ListParts::EndReached{threshold, std::move(call)});
    }
    List header(ListPieceBuilder build) && { return set(parts().header, std::move(build)); }
    List footer(ListPieceBuilder build) && { return set(parts().footer, std::move(build)); }
    List empty(ListPieceBuilder build) && { return set(parts().empty, std::move(build)); }
    // The spacer before the rows, the cells' leading inset, the spacer after
    // the rows and the cells' trailing inset; a spacer shows above 0.
    List edge_spacers(std::array<double, 4> lengths) && { return set(parts().edge_spacers, lengths); }
    List reorder(Reorder record) && { return set(parts().reorder, std::move(record)); }
    List leading_swipe(std::function<std::vector<SwipeItem>(std::size_t)> offer) && {
        return set(parts().leading_swipe, std::move(offer));
    }
    List trailing_swipe(std::function<std::vector<SwipeItem>(std::size_t)> offer) && {
        return set(parts().trailing_swipe, std::move(offer));
    }
    List sections(std::function<std::uint64_t(std::size_t)> section_of, RowBuilder<T, K> header_builder) && {
        this->props.section_of = share<std::uint64_t(std::size_t)>(std::move(section_of));
        this->props.section_header = share<AnyPieceBox(RowSignals<T, K>)>(std::move(header_builder));
        return std::move(*this);
    }
    List separators(bool on) && { return set(parts().separators, std::optional(on)); }
    // The native list's one-byte option, read tracked: each change is sent.
    List native_flag(ReactiveFlag flag) && { return set(parts().native_flag, std::move(flag)); }
    List flag_a(bool on) && { return set(parts().flag_a, on); }
    List flag_b(bool on) && { return set(parts().flag_b, on); }

private:
    detail::ListParts& parts() { return this->props.parts; }
    template <class Field, class V>
    List set(Field& field, V value) {
        field = std::move(value);
        return std::move(*this);
    }
};

} // namespace kuv
