// An owner per effect run: what a run registers (menu and toolbar action
// handlers) is released when the next run starts or the effect's owner
// goes, so re-runs never pile up handlers.
#pragma once

#include <kuv/reactive/owner.hpp>

#include <optional>

namespace kuv {

class RunOwner {
public:
    // Disposes the previous run's owner and makes a child of the current owner.
    Owner renew() {
        if (m_owner && owner_is_alive(*m_owner)) dispose_owner(*m_owner);
        m_owner = create_child_owner(current_owner());
        return *m_owner;
    }

private:
    std::optional<Owner> m_owner;
};

} // namespace kuv
