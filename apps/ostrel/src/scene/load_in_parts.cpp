// Stored documents read in parts: the first before `Scene::load` returns, so
// the window's first frame already lists items, the rest from the main loop,
// one step per turn so input and frames are handled in between. A step
// either reads the next rows or shows some of those read, never both. A
// read takes as many rows as fit its budget last time, and works out each
// document's listing entry. A show files the entries in the listing, and
// the rows and counts merge them in, in the same step, rather than derive
// again over everything; as that merge still walks the rows shown, a show
// likewise takes as many as fit its budget last time. The list then binds
// only the rows in sight, in a turn of its own. Each step is followed by a
// short pause, in which a frame that fell due meanwhile is drawn: the frame
// clock's source waits behind no step.
#include "scene/scene_private.hpp"
#include "views/storage_text.hpp"

#include <kuv/async/worker_thread.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/reactive/poster.hpp>
#include <kuv/reactive/tracking.hpp>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <utility>

namespace ostrel::detail {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t first_rows = 200;

struct StepSize {
    Clock::duration budget;
    std::size_t fewest;
    std::size_t most;
};
constexpr StepSize read_size{std::chrono::milliseconds(5), 50, 20000};
constexpr StepSize show_size{std::chrono::milliseconds(8), 100, 50000};
// How much larger a step may grow at once, as a fast step may have been timed
// on an idle loop.
constexpr std::size_t most_growth = 4;

constexpr auto pause_after_read = std::chrono::milliseconds(1);
constexpr auto pause_after_show = std::chrono::milliseconds(4);

enum class Step : std::uint8_t { Read, Shown, Finished };

struct PartReading {
    Scene scene;
    std::shared_ptr<Listing> listing;
    std::vector<std::string> unreadable{};
    // The listing entries of the documents read and not shown yet, in the
    // order read.
    std::vector<ListedRef> unshown{};
    bool all_read = false;
    std::int64_t last_row = 0;
    std::size_t read_rows = first_rows;
    std::size_t show_rows = first_rows;
};

// The rows the next step of this kind takes, for the time the last one with
// `rows` took.
std::size_t next_rows(std::size_t rows, Clock::duration took, const StepSize& size) {
    const auto took_us = std::max<std::int64_t>(1, std::chrono::duration_cast<std::chrono::microseconds>(took).count());
    const auto budget_us = std::chrono::duration_cast<std::chrono::microseconds>(size.budget).count();
    const auto scaled = std::min(static_cast<std::int64_t>(rows) * budget_us / took_us,
                                 static_cast<std::int64_t>(rows * most_growth));
    return static_cast<std::size_t>(
        std::clamp<std::int64_t>(scaled, static_cast<std::int64_t>(size.fewest), static_cast<std::int64_t>(size.most)));
}

// Hands the heap's free pages back to the system. The trim walks the whole
// heap (tens of milliseconds at 10,000 items), so it runs beside the main
// loop; without a thread the room stays allocated, which costs nothing but
// memory. Trims never overlap: the C library sets its heap up on first use
// without a lock, and under a sanitizer, which allocates elsewhere, that
// first use is a trim.
void trim_heap_aside() {
    (void)kuv::async::start_worker_thread("ostrel-trim", [] {
        static std::mutex trimming;
        const std::lock_guard lock(trimming);
        malloc_trim(0);
    });
}

void read_rows(PartReading& reading) {
    const Scene& scene = reading.scene;
    const auto started = Clock::now();
    auto part = load_document_slice(*scene.store.get_untracked()->container, reading.last_row, reading.read_rows);
    if (!part) {
        scene.error.set(kuv::untracked([&] { return storage_failure_text(part.error(), "storage_failed").resolve(); }));
        reading.all_read = true;
        return;
    }
    for (DocumentRef& document : part->documents) reading.unshown.push_back(Listing::entry_of(std::move(document)));
    for (std::string& id : part->unreadable) reading.unreadable.push_back(std::move(id));
    reading.last_row = part->last_row;
    reading.all_read = part->complete;
    // The pages read are done with once the last rows are in, and handed
    // back before the shows that remain, whose allocations take their room;
    // what they leave free between the documents goes back to the system
    // then too, before the frame that shows the last rows. A failure only
    // keeps the pages cached.
    if (reading.all_read) {
        (void)release_cached_pages(*scene.store.get_untracked()->container);
        trim_heap_aside();
    }
    reading.read_rows = next_rows(reading.read_rows, Clock::now() - started, read_size);
}

// The first documents read join the held ones. One held already was written
// since the reading began, so it is the later version and stays (neither
// the listing's addition nor `try_emplace` replaces it). The listing first:
// the rows that the write of `documents` re-derives search it.
void show_rows(PartReading& reading) {
    const auto started = Clock::now();
    const auto taken = static_cast<std::ptrdiff_t>(std::min(reading.show_rows, reading.unshown.size()));
    std::vector<ListedRef> shown(std::make_move_iterator(reading.unshown.begin()),
                                 std::make_move_iterator(reading.unshown.begin() + taken));
    reading.unshown.erase(reading.unshown.begin(), reading.unshown.begin() + taken);
    reading.listing->add(shown);
    std::vector<DocumentRef> documents;
    documents.reserve(shown.size());
    for (const ListedRef& entry : shown) documents.push_back(entry->document);
    reading.scene.documents.update([&](SharedDocuments& held) { held.put_all_if_absent(std::move(documents)); });
    // The rows and counts merge the part in now rather than in a turn of
    // their own, so the show's time includes theirs and the next show's
    // size keeps both within the budget.
    kuv::drain_effects();
    reading.show_rows = next_rows(shown.size(), Clock::now() - started, show_size);
}

void finish_reading(PartReading& reading) {
    reading.scene.unreadable.set(std::move(reading.unreadable));
    reading.scene.loading.set(false);
    // The room freed by the last shows, once the list has taken the last
    // one, which frees what held the rows before.
    trim_heap_aside();
}

Step next_step(PartReading& reading) {
    if (!reading.all_read && reading.unshown.size() < reading.show_rows) {
        read_rows(reading);
        return Step::Read;
    }
    if (!reading.unshown.empty()) show_rows(reading);
    if (!reading.all_read || !reading.unshown.empty()) return Step::Shown;
    finish_reading(reading);
    return Step::Finished;
}

void take_steps(std::shared_ptr<PartReading> reading);

void post_next_step(Step step, std::shared_ptr<PartReading> reading) {
    if (step == Step::Finished) return;
    const auto pause = step == Step::Read ? pause_after_read : pause_after_show;
    kuv::post_after(static_cast<std::uint32_t>(pause.count()),
                    [reading = std::move(reading)]() mutable { take_steps(std::move(reading)); });
}

void take_steps(std::shared_ptr<PartReading> reading) {
    if (!kuv::owner_is_alive(reading->scene.owner)) return;
    const Step step = next_step(*reading);
    post_next_step(step, std::move(reading));
}

} // namespace

void load_in_parts(const Scene& scene, std::shared_ptr<Listing> listing) {
    auto reading = std::make_shared<PartReading>(PartReading{.scene = scene, .listing = std::move(listing)});
    // The first rows, read and shown before the first frame.
    Step step = next_step(*reading);
    if (step == Step::Read) step = next_step(*reading);
    post_next_step(step, std::move(reading));
}

} // namespace ostrel::detail
