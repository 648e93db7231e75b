/*
 * Answers how the interface should look from state that each thread fills on demand. The first
 * read of darkness or the palette asks the tree and creates a signal through fill_once;
 * refresh_appearance asks again and sets the signals, which reruns their readers. The text scale
 * has only a trigger and no stored value, so each read asks the tree anew. The toolkit name and
 * the environment's motion switch are shared by the whole process instead.
 */
#include <kuv/ambient/appearance.hpp>
#include <kuv/base/env.hpp>
#include <kuv/base/panic.hpp>
#include <kuv/base/thread_slot.hpp>
#include <kuv/core/core_state.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/reactive/signal.hpp>
#include <kuv/reactive/trigger.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>

namespace kuv {
namespace {

struct AppearanceState {
    std::optional<Owner> owner;
    std::optional<Signal<bool>> dark;
    std::optional<Signal<ThemePalette>> palette;
    std::optional<Trigger> text_scale;
    bool system_reduce_motion = false;
    std::optional<bool> rtl;
    std::optional<Rgba> tint;
};

constinit thread_local ThreadSlot<AppearanceState> t_appearance{
    "kuv: appearance used during or after its thread's teardown"};

AppearanceState& appearance() { return t_appearance.get(); }

// The signals live as long as the thread: no scope disposal may take them.
Owner appearance_owner() {
    auto& record = appearance();
    if (!record.owner) record.owner = create_detached_owner();
    return *record.owner;
}

template <class Slot, class Make>
auto& fill_once(std::optional<Slot>& slot, Make&& make) {
    auto created = with_owner(appearance_owner(), std::forward<Make>(make));
    // Creation may reach back into this module (the tree pumps); a slot
    // filled meanwhile would leave two handles for one fact.
    if (slot) throw Panic("reentrant init");
    slot.emplace(std::move(created));
    return *slot;
}

ThemePalette read_palette() {
    auto palette = tree::toolkit_palette().value_or(ThemePalette::current());
    ThemePalette::install(palette);
    return palette;
}

Signal<bool>& dark_signal() {
    auto& record = appearance();
    if (record.dark) return *record.dark;
    // The tree is asked before the slot is filled. If that call leads back here and fills it,
    // fill_once panics rather than replace a signal that readers already track.
    const bool dark = tree::is_dark();
    return fill_once(record.dark, [dark] { return Signal<bool>(dark); });
}

bool motion_reduced_by_environment() {
    // Read once, by the first caller on any thread; changing the variables later has no effect.
    static const bool reduced = env::get("KUV_TEST_FAST") == "1" || env::get("KUV_REDUCE_MOTION") == "1";
    return reduced;
}

struct ToolkitName {
    std::once_flag once;
    std::string name;
    std::atomic<bool> set{false};
};

ToolkitName& toolkit() {
    // Never deleted, so no destructor can run at exit while another thread still reads the name.
    static ToolkitName* name = new ToolkitName();  // read by any thread until exit
    return *name;
}

} // namespace

void set_toolkit_name(std::string name) {
    auto& record = toolkit();
    std::call_once(record.once, [&] {
        record.name = std::move(name);
        // The release store follows the write of the name and pairs with the acquire load in
        // toolkit_name: a reader that sees true also sees the finished name, which no longer
        // changes and needs no lock.
        record.set.store(true, std::memory_order_release);
    });
}

std::optional<std::string> toolkit_name() {
    auto& record = toolkit();
    if (!record.set.load(std::memory_order_acquire)) return std::nullopt;
    return record.name;
}

bool dark_appearance() { return dark_signal().get(); }

ThemePalette theme_palette() {
    auto& record = appearance();
    if (!record.palette) {
        auto palette = read_palette();
        fill_once(record.palette, [&] { return Signal<ThemePalette>(palette); });
    }
    return record.palette->get();
}

void set_color_scheme(ColorScheme scheme) {
    tree::set_color_scheme(scheme);
    refresh_appearance();
}

void refresh_appearance() {
    const auto dark = tree::try_is_dark();
    // Without an answer the signals and the installed palette stay as they are.
    if (!dark) return;
    auto& record = appearance();
    if (record.dark) {
        record.dark->set(*dark);
    } else {
        fill_once(record.dark, [&] { return Signal<bool>(*dark); });
    }
    // Read even when no palette signal exists, because reading also installs the palette for
    // renderers.
    auto palette = read_palette();
    if (record.palette) record.palette->set(std::move(palette));
}

double text_scale() {
    if (!tree_installed()) return 1.0;
    auto& record = appearance();
    if (!record.text_scale) fill_once(record.text_scale, [] { return Trigger(); });
    record.text_scale->track();
    return tree::scale_factor().value_or(1.0);
}

void text_scale_changed() {
    // The trigger is missing until someone has read the scale; layout is invalidated either way.
    if (auto& trigger = appearance().text_scale) trigger->notify();
    tree::invalidate_all_layout();
}

bool reduce_motion() { return motion_reduced_by_environment() || appearance().system_reduce_motion; }

void refresh_reduce_motion() {
    // No answer keeps the last known setting.
    if (const auto reduced = tree::system_reduce_motion()) appearance().system_reduce_motion = *reduced;
}

bool is_rtl() {
    auto& cached = appearance().rtl;
    if (!cached) {
        const auto locale = env::get_text("KUV_LOCALE");
        // A missing locale is cached as left-to-right, so the variable is read at most once on
        // each thread.
        cached = locale && is_rtl_locale(*locale);
    }
    return *cached;
}

void set_rtl(bool rtl) { appearance().rtl = rtl; }

bool is_rtl_locale(std::string_view tag) {
    static constexpr std::array<std::string_view, 11> kRightToLeft{"ar", "he", "iw", "fa", "ur", "ps",
                                                                   "sd", "ug", "yi", "dv", "ku"};
    // Only the part before the first separator counts: "he_IL" gives "he" and "-ar" gives nothing.
    // The length check then keeps "arc" from passing for "ar".
    auto language = tag.substr(0, tag.find_first_of("-_"));
    if (language.size() != 2) return false;
    std::string lower(language);
    // Lowers ASCII letters by hand, so the result does not depend on the C locale.
    std::ranges::transform(lower, lower.begin(),
                           [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return std::ranges::find(kRightToLeft, lower) != kRightToLeft.end();
}

std::optional<Rgba> tint_color() { return appearance().tint; }

} // namespace kuv
