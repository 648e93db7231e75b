// A list source for driving native lists from tests and benchmarks: rows
// named by keys, each row's cell a label reading "Row <key>". Changes to
// the keys reach the list as the splices the row diff finds, or a reload.
#pragma once

#include <kuv/core/tree_access.hpp>
#include <kuv/list/list_ops.hpp>
#include <kuv/list/list_tree.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/tree/tree.hpp>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace kuv::gtk::testing {

class KeyedList final {
public:
    explicit KeyedList(std::uint64_t rows) : m_keys(std::make_shared<std::vector<std::uint64_t>>()) {
        for (std::uint64_t key = 1; key <= rows; ++key) m_keys->push_back(key);
        m_next_key = rows + 1;
    }

    static std::string row_text(std::uint64_t key) { return "Row " + std::to_string(key); }

    const std::vector<std::uint64_t>& keys() const { return *m_keys; }
    // Changes made here reach no list by themselves.
    std::vector<std::uint64_t>& unsent_keys() { return *m_keys; }

    std::shared_ptr<ListDriver> driver() const {
        auto driver = std::make_shared<ListDriver>();
        const std::weak_ptr<std::vector<std::uint64_t>> keys = m_keys;
        driver->row_count = [keys] { return keys.lock()->size(); };
        driver->row_key = [keys](std::uint64_t row) { return keys.lock()->at(row); };
        driver->row_builder = [keys](std::uint64_t row, NodeId cell) {
            const Owner owner = create_owner();
            const NodeId label = with_tree([&](Tree& tree) {
                const NodeId made = tree.create_node("kuv.label", AnyValue{}, nullptr, {}, kuv::NativeView::Own, kuv::MeasureBoundary::Passes, owner);
                tree.append_child(cell, made);
                tree.apply_update(made, kuv::label_update::Text{row_text(keys.lock()->at(row))}, kuv::Relayout::Yes);
                return made;
            });
            auto rebind = std::make_shared<const CellRebind>([keys, label](std::uint64_t value) {
                const auto shown = keys.lock();
                if (!shown || value >= shown->size()) return;
                // As a label piece does, only a changed text is sent.
                with_tree([&](Tree& tree) {
                    std::string text = row_text(shown->at(value));
                    if (tree.node_text(label) != text)
                        tree.apply_update(label, kuv::label_update::Text{std::move(text)}, kuv::Relayout::Yes);
                });
            });
            return CellContent{owner, std::move(rebind)};
        };
        return driver;
    }

    // Sends the list the change from the old keys to the new ones.
    template <class Edit>
    RowUpdateResult change(NodeId list, Edit&& edit) {
        const std::vector<std::uint64_t> old_keys = *m_keys;
        edit(*m_keys);
        return list_diff_and_apply(list, RowSet{old_keys, std::nullopt}, RowSet{*m_keys, std::nullopt});
    }

    // One random insert, removal or move.
    void random_edit(std::mt19937_64& random) {
        auto& keys = *m_keys;
        auto pick = [&](std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound)(random); };
        const std::size_t kind = keys.empty() ? 0 : pick(2);
        if (kind == 0) {
            keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(pick(keys.size())), m_next_key++);
        } else if (kind == 1) {
            keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(pick(keys.size() - 1)));
        } else {
            const std::size_t from = pick(keys.size() - 1);
            const std::uint64_t moved = keys[from];
            keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(from));
            keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(pick(keys.size())), moved);
        }
    }

    std::uint64_t new_key() { return m_next_key++; }

private:
    std::shared_ptr<std::vector<std::uint64_t>> m_keys;
    std::uint64_t m_next_key = 1;
};

} // namespace kuv::gtk::testing
