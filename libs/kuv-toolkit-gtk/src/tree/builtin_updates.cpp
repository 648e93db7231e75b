/*
 * Passes one update of a built-in kind to the code that shows it on a widget. The update is a
 * variant, and the visitor picks the handler by the type it holds; the target adds what the update
 * itself cannot tell, such as whether the widget takes control updates or is a list row. Handlers
 * whose condition the target does not meet drop the update silently. No state is kept between
 * calls.
 */
#include "builtin_updates.hpp"

#include "../controls/controls.hpp"
#include "../frame/widget_animations.hpp"
#include "../images/button_content.hpp"
#include "../images/pictures.hpp"
#include "../lists/list_item_row.hpp"
#include "../nav/arranging_kinds.hpp"
#include "../nav/covers.hpp"
#include "../nav/nav_menu.hpp"
#include "../scroll/scroll_view.hpp"
#include "../text/label_text.hpp"

#include <kuv/base/overloaded.hpp>

namespace kuv::gtk {

void show_builtin_update(GtkWidget* widget, const BuiltinUpdate& update, const UpdateTarget& target) {
    // Guards the text field, toggle, slider, text area, picker, progress and scroll value handlers
    // below. The label, button and image handlers do not ask for it, so those updates go through
    // even when it is false.
    const bool control = target.controls;
    // The lambdas capture by reference, which is sound because std::visit calls the chosen one
    // before this function returns.
    std::visit(
        Overloaded{
            [&](const LabelUpdate& label) { text::apply_label_update(widget, label); },
            [&](const ButtonUpdate& button) { images::apply_button_update(widget, button); },
            [&](const ImageUpdate& image) { (void)images::apply_image_update(widget, image); },
            [&](const Fill& background) {
                // The animation is optional and is passed on as it is, so this one call serves
                // both a change with an animation and one without.
                animations::animate_background(widget, target.animation, background);
            },
            [&](const ContainerProps& style) {
                // Takes the same animation as a plain fill, so a container's style and a
                // background change move alike.
                animations::animate_surface_style(widget, target.animation, style);
            },
            // Only the node's own widget: a wrapper's style is not the wrapped control's.
            [&](const DestructiveStyle&) {
                // The class is only added here and no update in this visitor removes it; adding it
                // again changes nothing, since GTK keeps a class once.
                if (target.own_widget) gtk_widget_add_css_class(widget, "destructive-action");
            },
            [&](const TextFieldUpdate& field) { if (control) (void)apply_text_field_update(widget, field); },
            [&](const ToggleUpdate& toggle) { if (control) (void)apply_toggle_update(widget, toggle); },
            [&](const SliderUpdate& slider) { if (control) (void)apply_slider_update(widget, slider); },
            [&](const TextAreaUpdate& area) { if (control) (void)apply_text_area_update(widget, area); },
            [&](const PickerUpdate& picker) { if (control) (void)apply_picker_update(widget, picker); },
            [&](const ProgressUpdate& progress) { if (control) (void)apply_progress_update(widget, progress); },
            [&](const ScrollValueUpdate& scrolled) { if (control) (void)apply_scroll_value(widget, scrolled.value); },
            [&](const TextFieldText& typed) { if (control) (void)show_text_field_text(widget, typed.text); },
            [&](const TextAreaText& typed) { if (control) (void)show_text_area_text(widget, typed.text); },
            [&](const ListItemProps& item) { if (target.list_item) lists::show_list_item(widget, item); },
            // The arranging kinds: each shows what is its own and ignores the rest.
            [&](const NavCommand& command) { nav::show_nav_command(widget, command); },
            [&](const NavPageTitle& title) { nav::show_page_title(widget, title.title); },
            [&](const NavMenuUpdate& menu) { nav::update_nav_menu(widget, menu); },
            [&](const NavMenuToggled& toggled) { nav::update_nav_menu(widget, toggled); },
            [&](const SplitUpdate& split) { nav::show_split_update(widget, split); },
            [&](const InspectorUpdate& inspector) { nav::show_inspector_update(widget, inspector); },
            [&](const CoverPresentation& presentation) { nav::update_cover(widget, target.root, presentation); },
            [&](const CoverUpdate& cover) { nav::update_cover(widget, target.root, cover); },
        },
        update);
}

} // namespace kuv::gtk
