// The item list's sort choice, kept in the preferences file so the list
// opens sorted as the user left it.
#include <ostrel/views/item_list.hpp>

#include <kuv/part-preferences/typed.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/owner.hpp>

namespace kuv::preferences {

template <>
struct PreferenceValue<ostrel::SortMode> {
    static std::string to_text(ostrel::SortMode mode) {
        switch (mode) {
        case ostrel::SortMode::Focus: return "focus";
        case ostrel::SortMode::Title: return "title";
        case ostrel::SortMode::Due: return "due";
        }
        return "focus";
    }
    // A text no version wrote leaves the default.
    static std::optional<ostrel::SortMode> parse(std::string_view text) {
        if (text == "focus") return ostrel::SortMode::Focus;
        if (text == "title") return ostrel::SortMode::Title;
        if (text == "due") return ostrel::SortMode::Due;
        return std::nullopt;
    }
};

} // namespace kuv::preferences

namespace ostrel {
namespace {

constexpr kuv::preferences::Preference<SortMode> sort_preference{"ostrel.sort", [] { return SortMode::Focus; }};

} // namespace

void keep_sort_choice(const Scene& scene) {
    scene.sort.set(sort_preference.signal().get_untracked());
    kuv::with_owner(scene.owner, [&] {
        kuv::create_effect([sort = scene.sort] { sort_preference.set(sort.get()); });
    });
}

} // namespace ostrel
