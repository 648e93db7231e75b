#include <ostrel/scene/scene.hpp>

namespace ostrel {

void Scene::select_destination(Destination next) const {
    if (destination.get_untracked() == next) return;
    // The selection goes first, so nothing derived from the new destination
    // sees an item of the old one as selected.
    selection.set(std::nullopt);
    search.set(std::string());
    destination.set(std::move(next));
}

} // namespace ostrel
