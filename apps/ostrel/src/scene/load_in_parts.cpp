// Stored documents read after the window's first frame: each part reads as
// many rows as took about `part_budget` last time and lists them apart from
// the scene's listing, and the next part is posted a millisecond later, so
// input and frames are handled in between. Nothing read is shown until the
// last part: shown part by part, every part would re-derive the rows and
// counts over all the documents read so far.
#include "scene/scene_private.hpp"

#include <kuv/localization/lookup.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/reactive/poster.hpp>
#include <kuv/reactive/tracking.hpp>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace ostrel::detail {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto part_budget = std::chrono::milliseconds(5);
constexpr std::size_t first_part_rows = 200;
constexpr std::size_t fewest_part_rows = 50;
constexpr std::size_t most_part_rows = 20000;
constexpr std::uint32_t pause_between_parts_ms = 1;

struct PartReading {
    Scene scene;
    std::shared_ptr<Listing> listing;
    SharedDocuments read;
    Listing read_listing{SharedDocuments()};
    std::vector<std::string> unreadable;
    std::int64_t last_row = 0;
    std::size_t part_rows = first_part_rows;
};

// The rows the next part reads, for the time the last one took.
std::size_t next_part_rows(std::size_t rows, Clock::duration took) {
    const auto took_us = std::max<std::int64_t>(1, std::chrono::duration_cast<std::chrono::microseconds>(took).count());
    const auto budget_us = std::chrono::duration_cast<std::chrono::microseconds>(part_budget).count();
    const auto scaled = static_cast<std::int64_t>(rows) * budget_us / took_us;
    return static_cast<std::size_t>(std::clamp<std::int64_t>(scaled, fewest_part_rows, most_part_rows));
}

// The documents read join those written since the reading began; a held
// one is the later version, so it stays. The listing first: the rows that
// the write of `documents` re-derives search it.
void show_read_documents(PartReading& reading) {
    const Scene& scene = reading.scene;
    SharedDocuments all = std::move(reading.read);
    scene.documents.with_untracked([&](const SharedDocuments& held) {
        for (const auto& [id, document] : held) {
            all.insert_or_assign(id, document);
            reading.read_listing.put(document);
        }
    });
    reading.listing->adopt(std::move(reading.read_listing));
    scene.documents.set(std::move(all));
    scene.unreadable.set(std::move(reading.unreadable));
    scene.loading.set(false);
    malloc_trim(0);
}

void read_part(std::shared_ptr<PartReading> reading) {
    const Scene& scene = reading->scene;
    if (!kuv::owner_is_alive(scene.owner)) return;
    const auto started = Clock::now();
    auto part = load_document_slice(*scene.store.get_untracked()->container, reading->last_row, reading->part_rows);
    if (!part) {
        scene.error.set(kuv::untracked([] { return kuv::localization::localize("storage_failed"); }));
        show_read_documents(*reading);
        return;
    }
    for (DocumentRef& document : part->documents) {
        reading->read_listing.put(document);
        std::string id = document->id;
        reading->read.insert_or_assign(std::move(id), std::move(document));
    }
    for (std::string& id : part->unreadable) reading->unreadable.push_back(std::move(id));
    reading->last_row = part->last_row;
    if (part->complete) return show_read_documents(*reading);
    reading->part_rows = next_part_rows(reading->part_rows, Clock::now() - started);
    kuv::post_after(pause_between_parts_ms, [reading = std::move(reading)]() mutable { read_part(std::move(reading)); });
}

} // namespace

void load_in_parts(const Scene& scene, std::shared_ptr<Listing> listing) {
    auto reading = std::make_shared<PartReading>(PartReading{scene, std::move(listing), {}, Listing(SharedDocuments()), {}});
    kuv::post_after(pause_between_parts_ms, [reading = std::move(reading)]() mutable { read_part(std::move(reading)); });
}

} // namespace ostrel::detail
