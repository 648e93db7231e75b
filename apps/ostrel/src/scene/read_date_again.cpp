// The one write of `today` after loading, made by the periodic sync tick.
#include <ostrel/scene/scene.hpp>

namespace ostrel {

// Only a new date is written, so only a new date re-derives the views.
void Scene::read_date_again() const { today.set_if_changed(m_clock->today()); }

} // namespace ostrel
