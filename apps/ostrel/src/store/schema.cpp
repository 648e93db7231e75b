#include "store_private.hpp"

#include <kuv/base/env.hpp>
#include <kuv/persistence/options.hpp>

namespace ostrel {

namespace {

using namespace kuv::persistence;

// Idempotent: it runs at every opening. The device row is created once with
// 16 random bytes as lower-case hex and never replaced.
constexpr std::string_view schema_batch = R"(CREATE TABLE IF NOT EXISTS planner_document (
  id TEXT PRIMARY KEY NOT NULL, json TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS planner_device (
  slot INTEGER PRIMARY KEY CHECK(slot=1), actor TEXT NOT NULL);
INSERT OR IGNORE INTO planner_device VALUES(1,lower(hex(randomblob(16))));
CREATE TABLE IF NOT EXISTS planner_receipt (
  id TEXT NOT NULL, server TEXT NOT NULL, validator TEXT NOT NULL, PRIMARY KEY(id,server));
CREATE TABLE IF NOT EXISTS planner_server (
  url TEXT PRIMARY KEY NOT NULL, username TEXT NOT NULL);
)";

} // namespace

namespace detail {

std::unexpected<PersistenceError> store_error(StoreError error) {
    return std::unexpected(PersistenceError{PersistenceErrorKind::Driver, std::string(store_error_name(error)), error});
}

PersistResult<std::optional<std::string>> query_one_text(Driver& driver, std::string_view sql, const SqlParams& params) {
    std::optional<SqlValue> last;
    auto ran = driver.query(sql, params, [&](const SqlRow& row) { last = row.get(0); });
    if (!ran) return std::unexpected(ran.error());
    if (!last) return std::optional<std::string>();
    auto text = last->as_text();
    if (!text) return std::unexpected(text.error());
    return std::optional<std::string>(std::move(*text));
}

} // namespace detail

PersistResult<std::string> install_schema(Driver& driver) {
    return detail::immediate_transaction<std::string>(driver, [&]() -> PersistResult<std::string> {
        if (auto created = driver.execute_batch(schema_batch); !created) return std::unexpected(created.error());
        auto actor = detail::query_one_text(driver, "SELECT actor FROM planner_device WHERE slot=1", {});
        if (!actor) return std::unexpected(actor.error());
        if (!*actor || !is_well_formed_id(**actor)) return detail::store_error(StoreError::Identity);
        return std::move(**actor);
    });
}

PersistResult<Store> open_store(ContainerOptions options) {
    auto container = ModelContainer::open(std::move(options), {}, {});
    if (!container) return std::unexpected(container.error());
    if (auto saved = (*container)->save(); !saved) return std::unexpected(saved.error());
    auto actor = [&] {
        auto driver = (*container)->driver();
        return install_schema(**driver);
    }();
    if (!actor) return std::unexpected(actor.error());
    return Store{std::move(*actor), std::move(*container)};
}

PersistResult<ContainerOptions> planner_store_options() {
    if (kuv::env::get_text("OSTREL_WALKTHROUGH") == "1") return in_memory_options();
    return app_data(planner_file_name);
}

PersistResult<Store> open_planner_store() {
    auto options = planner_store_options();
    if (!options) return std::unexpected(options.error());
    return open_store(std::move(*options));
}

} // namespace ostrel
