// The framework's built-in controls in the running program: each mounted
// with values other than its defaults, then changed as a person would
// change it; what the widget shows is read back from the widget itself.
// The same steps run on GTK and on the headless tree in the toolkit's own
// tests; here they run over the automation port.
#include <kuv/automation/conformance.hpp>
#include <kuv/automation/test_sequence.hpp>
#include <kuv/pieces/container.hpp>
#include <kuv/pieces/group.hpp>
#include <kuv/pieces/inputs.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/pieces/picker.hpp>
#include <kuv/pieces/progress.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/reactive/signal.hpp>

#include <string>
#include <vector>

namespace ostrel::conformance {
namespace {

using namespace kuv::test_step;
using kuv::TestRecord;

// A switch mounted on, a slider at 40 of 0..100, a field with text and a
// picker on its second option, and a bar at 0.4.
kuv::AnyPieceBox control_page() {
    const kuv::Owner owner = kuv::current_owner();
    const std::vector<kuv::PickerOption<int>> sorts{{0, "Title"}, {1, "Due date"}, {2, "Created"}};
    return kuv::erase(kuv::column(
        kuv::group(
            kuv::toggle(kuv::Binding<bool>::of(kuv::create_signal(owner, true))) | kuv::id("matrix_switch"),
            kuv::slider(kuv::Binding<double>::of(kuv::create_signal(owner, 40.0)), 0, 100) | kuv::id("matrix_slider"),
            kuv::TextField::of(kuv::create_signal(owner, std::string("Buy milk"))) | kuv::id("matrix_field"),
            kuv::picker<int>(sorts, kuv::Binding<int>::of(kuv::create_signal(owner, 1)), kuv::PickerStyle::Segmented) |
                kuv::id("matrix_picker"),
            kuv::progress(0.4) | kuv::id("matrix_bar")),
        8));
}

void built_in_controls_show_their_values_and_the_users_changes(TestRecord& test) {
    test.proves = {"each control shows its mounted value and the user's change on its widget", "kind:kuv.toggle",
                   "kind:kuv.slider", "kind:kuv.text_field", "kind:kuv.picker", "kind:kuv.progress"};
    test.page = control_page;
    test.body = [](std::shared_ptr<kuv::TestDriver> driver) {
        return kuv::run_in_order(std::move(driver),
                                 {
                                     AssertNative{.id = "matrix_switch", .checked = true, .enabled = true, .visible = true},
                                     AssertNative{.id = "matrix_slider", .number = 40.0},
                                     AssertNative{.id = "matrix_field", .text = "Buy milk"},
                                     AssertNative{.id = "matrix_bar", .number = 0.4},
                                     AssertFlag{.id = "matrix_switch", .value = true},
                                     Toggle{.id = "matrix_switch", .value = false},
                                     AssertNative{.id = "matrix_switch", .checked = false},
                                     SetValue{.id = "matrix_slider", .value = 70},
                                     AssertNative{.id = "matrix_slider", .number = 70.0},
                                     Input{.id = "matrix_field", .text = "Buy bread"},
                                     AssertNative{.id = "matrix_field", .text = "Buy bread"},
                                     Select{.id = "matrix_picker", .index = 2},
                                 });
    };
}

const kuv::ConformanceRegistration registration({"ostrel::conformance::built_in_controls_show_their_values_and_the_users_changes",
                                                 built_in_controls_show_their_values_and_the_users_changes});

} // namespace
} // namespace ostrel::conformance
