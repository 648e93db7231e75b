// What the scene reads for its views: the item list's rows, the tags, lists,
// groups and steps held by the listing, and the count of a destination.
#include "navigation/listing.hpp"
#include "navigation/visible_rows.hpp"

#include <ostrel/navigation/destination.hpp>
#include <ostrel/scene/scene.hpp>

#include <algorithm>

namespace ostrel {

std::vector<DocumentRef> Scene::visible_items() const {
    const ItemRows rows = visible.get();
    return {rows.begin(), rows.end()};
}

std::optional<std::vector<kuv::RangeSplice>> Scene::visible_splices_since(const ItemRows& earlier) const {
    return m_rows->splices_since(earlier);
}

std::optional<std::size_t> Scene::visible_position(std::string_view id) const {
    return visible.with([&](const ItemRows&) { return m_rows->position_of(id); });
}

std::vector<std::string> Scene::tag_names() const {
    // The listing counts the tags in step with the documents read here.
    return documents.with([&](const SharedDocuments&) { return m_listing->tag_names(); });
}

SharedDocuments Scene::containers() const {
    return documents.with([&](const SharedDocuments&) { return m_listing->containers(); });
}

SharedDocuments Scene::steps_under(std::string_view item_id) const {
    return documents.with([&](const SharedDocuments&) { return m_listing->steps_under(item_id); });
}

std::size_t destination_count(const Scene& scene, std::string_view destination) {
    const std::string date = scene.today.get();
    const Destination shown = Destination::parse(destination);
    return scene.documents.with([&](const SharedDocuments& all) {
        return static_cast<std::size_t>(std::ranges::count_if(all, [&](const auto& entry) {
            return in_destination(*entry.second, shown, all, date);
        }));
    });
}

} // namespace ostrel
