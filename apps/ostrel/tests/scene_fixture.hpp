// A scene loaded from a planner store on a real database file, under an
// owner of its own that the test disposes, with a day clock moved by hand.
#pragma once

#include "manual_day_clock.hpp"
#include "store_fixture.hpp"

#include <ostrel/planner_catalog.hpp>
#include <ostrel/scene/scene.hpp>

#include <kuv/localization/localizer.hpp>
#include <kuv/localization/lookup.hpp>
#include <kuv/reactive/effect.hpp>

#include <chrono>
#include <ostream>

namespace ostrel {

// Failure messages show documents by their JSON form.
inline void PrintTo(const Document& document, std::ostream* out) {
    *out << document.to_json().value_or("<broken document " + std::string(document.id) + ">");
}

} // namespace ostrel

namespace ostrel::fixtures {

using namespace std::chrono_literals;

// The documents shared, as the scene holds them.
inline SharedDocuments share(const Documents& documents) {
    SharedDocuments shared;
    for (const auto& [id, document] : documents) shared.put(std::make_shared<const Document>(document));
    return shared;
}

// Copies of the shared documents, to compare with what the store holds.
inline Documents values_of(const SharedDocuments& documents) {
    Documents values;
    for (const auto& [id, document] : documents) values.emplace(id, *document);
    return values;
}

inline const std::string edit_failed_text =
    "Couldn\u2019t save this edit. Check its length and the storage available on this device.";

class SceneTest : public StoreTest {
protected:
    std::shared_ptr<ManualDayClock> clock =
        std::make_shared<ManualDayClock>(local_time(std::chrono::year(2025) / 3 / 10, 9h));
    kuv::Owner owner;
    std::optional<Scene> scene;

    void SetUp() override {
        StoreTest::SetUp();
        kuv::localization::install_app_catalogs("en", planner_catalog());
        owner = kuv::create_owner();
        load_scene();
    }

    void TearDown() override {
        scene.reset();
        kuv::dispose_owner(owner);
    }

    // (Re)loads the scene from the fixture's store.
    void load_scene() {
        auto loaded = kuv::with_owner(owner, [&] { return Scene::load(store, clock); });
        ASSERT_TRUE(loaded) << loaded.error().to_string();
        scene.emplace(std::move(*loaded));
    }

    // Creates a document through the scene while `destination` is shown and
    // answers its id (empty when the scene refused).
    std::string create_in(std::optional<std::string> destination, DocumentKind kind, std::string_view title,
                          std::vector<FieldEdit> edits = {}) {
        scene->destination.set(Destination::of(destination));
        const auto id = scene->create(kind, title, "");
        if (!id) return {};
        for (const auto& edit : edits) scene->edit_field(*id, edit.name, edit.value);
        return *id;
    }

    // Each device edits its own copy of the held document; the copies are
    // merged and stored the way a sync pass does it, and the scene is given
    // the result.
    void merge_from_devices(const std::string& id, const std::string& field,
                            const std::vector<std::pair<std::string, std::string>>& edits) {
        const Document base = held(id);
        Document merged = base;
        for (const auto& [actor, value] : edits) {
            Document copy = base;
            ASSERT_TRUE(copy.set(actor, field, value));
            auto next = Document::merge(merged, copy);
            ASSERT_TRUE(next);
            merged = std::move(*next);
        }
        with_driver([&](kuv::persistence::Driver& driver) {
            auto saved = save_document(driver, merged);
            EXPECT_TRUE(saved) << saved.error().to_string();
        });
        scene->put_document(merged);
    }

    Document held(const std::string& id) const {
        return scene->documents.with_untracked([&](const SharedDocuments& documents) { return *documents.at(id); });
    }

    // Copies of every document the scene holds.
    Documents held_documents() const { return values_of(scene->documents.get_untracked()); }

    // The documents as a new connection reads them from the file.
    Documents stored_documents() const {
        auto reopened = open_store(file_options(file));
        EXPECT_TRUE(reopened) << reopened.error().to_string();
        if (!reopened) return {};
        auto stored = load_documents(*reopened->container);
        EXPECT_TRUE(stored) << stored.error().to_string();
        if (!stored) return {};
        EXPECT_TRUE(stored->unreadable.empty());
        return std::move(stored->documents);
    }

    // The ids of the item list's rows, in order.
    std::vector<std::string> visible_ids() const {
        std::vector<std::string> ids;
        for (const DocumentRef& row : scene->visible_items()) ids.push_back(row->id);
        return ids;
    }

    // Counts the runs of an effect that reads `read` under the scene's owner.
    template <class F>
    std::shared_ptr<int> count_runs(F read) {
        auto runs = std::make_shared<int>(0);
        kuv::with_owner(owner, [&] {
            kuv::create_effect([runs, read] {
                read();
                ++*runs;
            });
        });
        return runs;
    }
};

} // namespace ostrel::fixtures
