// One automation operation: a JSON object tagged by "op" (or an array whose
// first element is the op) naming one of 69 operations, with that
// operation's fields.
//
//   auto step = kuv::script::Step::from_value(Json::parse(R"({"op":"tap","id":"ok"})"));
//   if (step) if (auto* tap = step->get_if<op::Tap>()) ...
//   step->to_value();   // {"at":null,"id":"ok","if_present":false,"modifiers":[],"op":"tap","repeat":null}
//
// Decoding refuses a malformed step with the protocol's messages ("missing
// field `id`", "invalid type: null, expected a boolean", ...), which reach the
// driver behind "bad request: ".
#pragma once

#include <kuv/script-protocol/json_text.hpp>
#include <kuv/script-protocol/steps_app.hpp>
#include <kuv/script-protocol/steps_assert.hpp>
#include <kuv/script-protocol/steps_keyboard.hpp>
#include <kuv/script-protocol/steps_list.hpp>
#include <kuv/script-protocol/steps_pointer.hpp>
#include <kuv/script-protocol/steps_shared.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kuv::script {

// The records in catalogue order; the index of a record is its op number.
using StepRecord = std::variant<
    op::IdCatalog, op::IdMounted, op::WaitFor, op::WaitIdle, op::MemoryUsage, op::MemoryWatch,
    op::ScrollTo, op::Tap, op::Key, op::Press, op::LongPress, op::DoubleTap, op::Touches, op::Pointer,
    op::Drop, op::Drag, op::Hover, op::Pan, op::Pinch, op::Rotate, op::Submit, op::Input, op::SetValue,
    op::Toggle, op::Activate, op::Select, op::Reorder, op::Undo, op::Redo, op::Expand, op::TreeMove,
    op::DeleteRow, op::SwipeRow, op::WebEval, op::ContextMenu, op::Menu, op::Toolbar, op::AssertVisible,
    op::AssertMissing, op::AssertHidden, op::AssertText, op::AssertValue, op::AssertFrame,
    op::AssertDisplayed, op::SamplePixel, op::AssertOpenedUrl, op::AssertAnnounced, op::AssertNative,
    op::AssertNoPlaceholders, op::CloseWindow, op::Screenshot, op::Pause, op::DeepLink, op::OpenUrl,
    op::Navigate, op::NavBack, op::AssertRoute, op::SetDialogMode, op::AssertNotPresented,
    op::AssertPresented, op::Respond, op::A11yAudit, op::Tests, op::RunTests, op::Focus,
    op::AssertFocused, op::ExpectExit, op::SetSizeClass, op::Resize>;

inline constexpr std::size_t step_op_count = std::variant_size_v<StepRecord>;
static_assert(step_op_count == 69);

// The op number, 0 "id_catalog" to 68 "resize".
using StepOp = std::size_t;

class Step final {
public:
    template <class Record>
        requires std::is_constructible_v<StepRecord, Record&&>
    Step(Record&& record) : m_record(std::forward<Record>(record)) {}

    // Decodes a parsed value (an object or an array); messages carry no
    // position.
    static std::expected<Step, std::string> from_value(const Json& value);

    // The op number of a name (exact, case-sensitive), or the
    // unknown-operation message listing all 69 names.
    static std::expected<StepOp, std::string> op_index(std::string_view name);

    // The wire name of an op number below step_op_count.
    static std::string_view op_name(StepOp op);
    // "Step::" and the wire name in upper camel case, as messages name it.
    static std::string variant_name(StepOp op);

    StepOp op() const { return m_record.index(); }
    std::string_view op_name() const { return op_name(op()); }
    const StepRecord& record() const { return m_record; }
    template <class Record>
    const Record* get_if() const { return std::get_if<Record>(&m_record); }

    // The JSON object of the step: "op" and every field; unset optional
    // fields as null except "timeout_secs" of screenshot, and "native" of
    // nav_back and "if_present" of select when false.
    Json to_value() const;

    // The identifiers that the step names: "id", "relative_to", "item_id",
    // then the "item" of a toolbar step, each when it is a string.
    std::vector<std::string> element_ids() const;

    friend bool operator==(const Step&, const Step&) = default;

private:
    StepRecord m_record;
};

} // namespace kuv::script
