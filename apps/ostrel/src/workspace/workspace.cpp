// The workspace: opens the planner store and shows its navigation, or shows
// why it could not. A Retry changes the key of the root region, so the old
// attempt is torn down whole and the store is opened anew.
#include <ostrel/accounts/accounts.hpp>
#include <ostrel/views/item_list.hpp>
#include <ostrel/views/sidebar.hpp>
#include <ostrel/views/workspace.hpp>

#include <kuv/base/log.hpp>
#include <kuv/core/lifecycle.hpp>
#include <kuv/localization-ui/localized_text.hpp>
#include <kuv/part-preferences/typed.hpp>
#include <kuv/pieces/container.hpp>
#include <kuv/pieces/dynamic.hpp>
#include <kuv/pieces/group.hpp>
#include <kuv/pieces/keyed_region.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/reactive/owner.hpp>

#include <functional>
#include <string>
#include <utility>

namespace ostrel {

namespace {

using BannerText = std::function<std::string()>;

// A line under the navigation, present while its text is not empty.
kuv::Dynamic banner_line(BannerText text) {
    return kuv::dynamic([text] { return !text().empty(); },
                        [text] { return kuv::label([text] { return text(); }) | kuv::padding(8.0); });
}

// Present while stored rows could not be read when the planner opened.
std::string unreadable_notice(const Scene& scene) {
    const std::size_t count = scene.unreadable.with([](const std::vector<std::string>& ids) { return ids.size(); });
    if (count == 0) return {};
    return kuv::localization::LocalizedText("unreadable_items").arg("count", static_cast<double>(count)).resolve();
}

// Present while the notes of some item are not saved, whichever item is open.
std::string unsaved_notes_notice(const Scene& scene) {
    const std::size_t count = scene.unsaved_notes.with([](const UnsavedNotesByItem& unsaved) { return unsaved.size(); });
    if (count == 0) return {};
    return kuv::localization::LocalizedText("unsaved_notes").arg("count", static_cast<double>(count)).resolve();
}

// Present while a preference could not be written: the choice holds for
// this session only, and the user should know before the next start.
std::string preferences_notice() {
    if (kuv::preferences::refused_writes().get().empty()) return {};
    return kuv::localization::LocalizedText("preferences_not_saved").resolve();
}

} // namespace

kuv::AnyPieceBox window_content(const Scene& scene) {
    auto navigation = kuv::modifiable(planner_sidebar(scene)) | kuv::id("nav") | kuv::fill(kuv::FillAxis::Both);
    // The error line shows while the last edit failed; the next successful one removes it.
    return kuv::erase(kuv::column(std::move(navigation), banner_line([scene] { return scene.error.get(); }),
                                  banner_line([scene] { return unsaved_notes_notice(scene); }),
                                  banner_line([scene] { return unreadable_notice(scene); }),
                                  banner_line(preferences_notice))
                      | kuv::fill(kuv::FillAxis::Both));
}

kuv::AnyPieceBox workspace(kuv::Signal<std::uint32_t> retries) {
    auto scene = open_planner_store(DocumentLoading::InParts);
    if (!scene) {
        kuv::log::warn("ostrel", "the planner database could not be opened: {}", scene.error().to_string());
        return storage_error_view(scene.error(), [retries] { retries.set(retries.get_untracked() + 1); });
    }
    keep_sort_choice(*scene);
    install_planner_menus(*scene);
    install_planner_undo(*scene);
    install_launcher_urls(*scene);
    start_auto_sync(*scene);
    // The last try for notes not saved yet, as the planner closes.
    kuv::on_lifecycle(kuv::LifecyclePhase::WillTerminate, [scene = *scene] {
        if (kuv::owner_is_alive(scene.owner)) scene.retry_unsaved_notes();
    });
    return window_content(*scene);
}

kuv::AnyPieceBox root_view() {
    const auto retries = kuv::create_signal(kuv::current_owner(), std::uint32_t{0});
    return kuv::erase(kuv::keyed_region<std::uint32_t>([retries] { return std::optional(retries.get()); },
                                                       [retries](const std::uint32_t&) { return workspace(retries); })
                      | kuv::fill(kuv::FillAxis::Both));
}

} // namespace ostrel
