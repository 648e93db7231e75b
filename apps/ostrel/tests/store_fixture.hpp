// A planner store on a real database file in a temporary directory.
#pragma once

#include "test_ids.hpp"

#include <ostrel/store/store.hpp>

#include <kuv/testing/scoped_env.hpp>

#include <gtest/gtest.h>

namespace ostrel::fixtures {

inline kuv::persistence::ContainerOptions file_options(const std::filesystem::path& file) {
    kuv::persistence::ContainerOptions options;
    options.path = file;
    return options;
}

// Gives each test its own database file: gtest builds a new fixture object per test, and with it a
// new directory. The order of the members matters, since they are destroyed in reverse: the store
// goes first, while the directory object is still alive.
class StoreTest : public ::testing::Test {
protected:
    kuv::testing::TempDir dir;
    std::filesystem::path file = dir.path() / "ostrel-v1.sqlite";
    Store store;

    void SetUp() override {
        auto opened = open_store(file_options(file));
        ASSERT_TRUE(opened) << opened.error().to_string();
        store = std::move(*opened);
    }

    // Runs one store transaction the way callers do: save, then borrow the driver.
    template <class F>
    auto with_driver(F&& operation) {
        // Expects rather than asserts, because the ASSERT macros return no value and this function
        // returns the operation's result. The driver handle lives until the operation has
        // returned, so the reference must not be kept past the callback.
        EXPECT_TRUE(store.container->save());
        auto driver = store.container->driver();
        return operation(**driver);
    }

    // Every row of the statement as texts (NULL as "NULL").
    std::vector<std::vector<std::string>> rows(std::string_view sql) {
        std::vector<std::vector<std::string>> out;
        with_driver([&](kuv::persistence::Driver& driver) {
            auto ran = driver.query(sql, {}, [&](const kuv::persistence::SqlRow& row) {
                std::vector<std::string> cells;
                for (std::size_t i = 0; i < row.len(); ++i) {
                    const auto cell = row.get(i);
                    // Text comes back bare and other cells in their debug form, so the integer 1
                    // reads Int(1) while the text 1 reads 1.
                    cells.push_back(cell.text_if() ? *cell.text_if() : cell.debug());
                }
                out.push_back(std::move(cells));
            });
            EXPECT_TRUE(ran) << ran.error().to_string();
        });
        return out;
    }

    void exec(std::string_view sql) {
        with_driver([&](kuv::persistence::Driver& driver) {
            auto ran = driver.execute_batch(sql);
            EXPECT_TRUE(ran) << ran.error().to_string();
        });
    }

    Document create(DocumentKind kind, std::vector<FieldEdit> edits) {
        auto created = with_driver([&](auto& driver) { return create_document(driver, kind, edits, store.actor); });
        EXPECT_TRUE(created) << created.error().to_string();
        // After a failure the test goes on with an empty document instead of reading a value that
        // isn't there.
        return created.value_or(Document{});
    }

    Document update(const std::string& id, std::vector<FieldEdit> edits) {
        auto updated = with_driver([&](auto& driver) { return update_item(driver, id, edits, store.actor); });
        EXPECT_TRUE(updated) << updated.error().to_string();
        return updated.value_or(Document{});
    }
};

} // namespace ostrel::fixtures
