#include <kuv/spec/accessibility.hpp>

namespace kuv {

void Accessibility::merge(const Accessibility& incoming) {
    for (auto field : {&Accessibility::label, &Accessibility::description, &Accessibility::value_text,
                       &Accessibility::identifier}) {
        if (incoming.*field) this->*field = incoming.*field;
    }
    if (incoming.role != role_none && incoming.role < role_count) {
        role = incoming.role;
        role_detail = incoming.role_detail;
    }
    hidden = hidden || incoming.hidden;
    flag = flag || incoming.flag;
    if (incoming.selected != selected_unset) selected = incoming.selected;
}

} // namespace kuv
