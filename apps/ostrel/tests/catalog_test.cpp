/*
 * Pins down the app's message catalog from two sides. The first test parses the catalog source
 * itself and compares the ids it finds with the ordered list below; the second installs the
 * catalog and asks the localizer for each id in that list. Both tests share the list, so a message
 * that is added, removed, renamed or moved in the source has to be changed here too. A few
 * messages are also compared by their wording, among them the ones whose text depends on a count.
 */
#include <ostrel/planner_catalog.hpp>

#include <kuv/localization/fluent/ast.hpp>
#include <kuv/localization/localizer.hpp>
#include <kuv/localization/lookup.hpp>
#include <kuv/testing/fresh_thread.hpp>

#include <gmock/gmock.h>

namespace ostrel {
namespace {

// The order matters as well as the names, since the parsed ids are compared with this list element
// by element. Swapping two messages in the source fails the first test even though each lookup
// would still work.
const std::vector<std::string> catalog_order = {
    "app_title", "sidebar", "workspace", "inbox", "today", "planned", "starred", "all", "notes", "completed", "trash", "lists",
    "groups", "tags", "organize", "servers", "tools", "untitled_note", "untitled_task", "untitled_group",
    "untitled_list", "untitled_step", "new_task", "new_note", "new_list", "new_group", "add", "quick_capture",
    "search", "choose_item", "details", "empty_inbox", "empty_today", "empty_list", "empty_search", "empty_detail",
    "empty_capture", "empty_day_hint", "task", "note", "title", "body", "body_hint", "done", "reopen", "done_named", "reopen_named", "row_important",
    "row_completed", "step_title", "step_title_named", "star",
    "my_day", "schedule", "due", "due_on", "overdue", "list", "group", "no_group", "color", "color_named", "iris", "mint", "rose",
    "amber", "blue", "slate", "move_trash", "restore", "move_trash_named", "restore_named", "add_tag", "tag_hint", "remove_tag", "steps", "add_step",
    "step_hint", "remove_step", "remove_step_named", "edit_failed", "storage_failed", "storage_newer",
    "storage_missing_table", "storage_in_use", "storage_damaged", "storage_damaged_open", "storage_not_writable",
    "browser_storage_unavailable", "edit_too_large",
    "undo_changed_since", "redo_changed_since", "title_too_long", "tag_too_long", "tag_character",
    "unreadable_items", "notes_too_long", "notes_too_large", "notes_not_saved", "discard_notes", "unsaved_notes",
    "preferences_not_saved", "sort", "sort_focus",
    "sort_title", "sort_due", "organize_intro", "list_name", "group_name", "list_name_named", "group_name_named", "group_named", "connect_server", "server_intro",
    "server_url", "username", "password", "connect", "disconnect", "disconnected", "checking", "syncing", "synced",
    "sync_now", "no_servers", "server_problem", "sync_invalid", "sync_access", "sync_network", "sync_quota", "sync_server",
    "sync_credentials", "sync_pending", "sync_certificate", "connect_certificate", "connect_unreachable", "url_hint", "credential_reason", "alternate_versions", "use_version", "menu_file",
    "menu_edit", "find", "retry", "permission_biometrics", "item_count"};

// Reads the source with the Fluent parser directly, without installing anything, so a syntax error
// shows up here as a parse error.
TEST(PlannerCatalog, OneEnglishSourceWithEveryMessageInOrder) {
    const auto table = planner_catalog();
    // Stops the test unless there is exactly one entry, because the lines after it index the table
    // at 0.
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].tag, "en");
    auto [resource, errors] = kuv::fluent::parse(table[0].source);
    EXPECT_TRUE(errors.empty());
    std::vector<std::string> ids;
    for (const auto& message : resource.messages) ids.push_back(message.id);
    EXPECT_EQ(ids, catalog_order);
}

TEST(PlannerCatalog, InstalledItResolvesEveryMessage) {
    kuv::testing::on_fresh_thread([] {
        kuv::localization::install_app_catalogs("en", planner_catalog());
        for (const std::string& id : catalog_order) {
            SCOPED_TRACE(id);
            // A result that starts with U+27E8, the left angle bracket, counts here as a message
            // that was not resolved.
            EXPECT_FALSE(kuv::localization::localize(id).starts_with("\u27E8"));
        }
        EXPECT_EQ(kuv::localization::localize("edit_failed"),
                  "Couldn\u2019t save this edit. Check its length and the storage available on this device.");
        EXPECT_EQ(kuv::localization::localize("browser_storage_unavailable"),
                  "This device\u2019s storage isn\u2019t available, so your planner can\u2019t be saved.");
        using Arg = kuv::localization::MessageArg;
        // The count is passed as a double. 1.0 has to select the singular wording and 3.0 the
        // plural one.
        const std::vector<Arg> one{{"count", 1.0}}, three{{"count", 3.0}};
        EXPECT_EQ(kuv::localization::format_message("item_count", "en", one), "One item");
        EXPECT_THAT(kuv::localization::format_message("item_count", "en", three), ::testing::HasSubstr("items"));
        EXPECT_EQ(kuv::localization::format_message("unreadable_items", "en", one),
                  "One stored item couldn\u2019t be read. It is kept unchanged in the planner database.");
        // Fluent wraps an inserted value in the invisible marks U+2068 and U+2069 to isolate its
        // text direction, so the 3 is expected between them. The singular message spells out "One"
        // and has no such marks.
        EXPECT_THAT(kuv::localization::format_message("unreadable_items", "en", three),
                    ::testing::StartsWith("\u20683\u2069 stored items"));
    });
}

} // namespace
} // namespace ostrel
