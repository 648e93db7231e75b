// The input pieces: a single-line text field, a switch and a slider. Each
// binds one value both ways without loops: a user change is written to the
// binding, a program change is sent to the node, and a change that came
// from the control is never sent back to it as new text.
#pragma once

#include <kuv/core/node_id.hpp>
#include <kuv/core/piece.hpp>
#include <kuv/pieces/settable_piece.hpp>
#include <kuv/pieces/sources.hpp>
#include <kuv/pieces/text.hpp>
#include <kuv/reactive/trigger.hpp>
#include <kuv/spec/input_props.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kuv {

struct SelectRequest {
    Trigger trigger;
    std::function<std::pair<std::uint64_t, std::uint64_t>()> range;  // character offsets
};

// Whether a field takes the keyboard as soon as it is shown.
enum class FocusOnMount : std::uint8_t { No, Yes };

// What a field takes of a change the user made, given the text it showed
// before and the text the change left: the field shows and writes the
// answer (a paste cut to one line, say), never the change as it came.
using InputRule = std::function<std::string(std::string_view shown, std::string_view changed)>;

struct TextFieldSettings {
    Binding<std::string> value;
    std::optional<Text> placeholder;
    std::optional<std::uint32_t> max_length;
    // Secure fields wipe the texts they keep (typed, echoed, pending) once
    // they are committed and when the field goes away, and never log them.
    Flag secure = false;
    Flag read_only = false;
    Flag enabled = true;
    ContentKind content_kind = ContentKind::Plain;
    std::shared_ptr<const std::function<void()>> on_submit;
    std::optional<SelectRequest> select_request;
    FocusOnMount focus_on_mount = FocusOnMount::No;
    std::shared_ptr<const InputRule> input_rule;
    TypingUndo typing_undo = TypingUndo::Field;

    NodeId mount(NodeId parent) &&;
};

class TextField : public SettablePiece<TextField, TextFieldSettings> {
public:
    explicit TextField(Binding<std::string> value) { props.value = std::move(value); }
    static TextField of(Signal<std::string> value) { return TextField(Binding<std::string>::of(value)); }

    TextField placeholder(Text text) && { return set(props.placeholder, std::move(text)); }
    TextField max_length(std::uint32_t count) && { return set(props.max_length, count); }
    TextField secure(Flag on = true) && { return set(props.secure, std::move(on)); }
    TextField read_only(Flag on = true) && { return set(props.read_only, std::move(on)); }
    TextField enabled(Flag on) && { return set(props.enabled, std::move(on)); }
    TextField content_kind(ContentKind kind) && { return set(props.content_kind, kind); }
    TextField on_submit(std::function<void()> submit) && {
        return set(props.on_submit, std::make_shared<const std::function<void()>>(std::move(submit)));
    }
    TextField select_on(SelectRequest request) && { return set(props.select_request, std::move(request)); }
    TextField focus_on_mount(FocusOnMount focus) && { return set(props.focus_on_mount, focus); }
    TextField typing_undo(TypingUndo undo) && { return set(props.typing_undo, undo); }
    TextField input_rule(InputRule rule) && {
        return set(props.input_rule, std::make_shared<const InputRule>(std::move(rule)));
    }
};

struct ToggleSettings {
    Binding<bool> value;
    Flag enabled = true;
    NodeId mount(NodeId parent) &&;
};

struct SliderSettings {
    Binding<double> value;
    double min = 0;
    double max = 1;
    std::optional<double> step;
    Flag enabled = true;
    NodeId mount(NodeId parent) &&;
};

using Toggle = Piece<ToggleSettings>;
using Slider = Piece<SliderSettings>;

inline Toggle toggle(Binding<bool> value, Flag enabled = true) { return Toggle{{std::move(value), std::move(enabled)}}; }
inline Slider slider(Binding<double> value, double min, double max, std::optional<double> step = std::nullopt,
                     Flag enabled = true) {
    return Slider{{std::move(value), min, max, step, std::move(enabled)}};
}

// The value a slider writes for a reported position: snapped to the step
// counted from `min` (halves away from zero) when the step is positive,
// then held in [min, max].
double slider_value(double reported, double min, double max, std::optional<double> step);

} // namespace kuv
