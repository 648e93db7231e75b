/*
 * Builds a typed Step from JSON by filling a default record field by field. Step::from_value
 * splits the value into a RawStep, with the op tag apart from the other members or elements, and
 * decode_raw_step uses raw.op to pick the reader for that record type. The reader matches an
 * object's members by name and an array's elements by their position in Record::fields(). Refusals
 * come back as message texts, and the first one met ends the decoding.
 */
#include "field_codec.hpp"
#include "messages.hpp"
#include "raw_step.hpp"

#include <fmt/format.h>

#include <array>
#include <tuple>

namespace kuv::script {

namespace {

// Calls `visit` with the field descriptor at run-time position `index`.
template <class Fields, class Visit>
void with_field(const Fields& fields, std::size_t index, Visit&& visit) {
    // The tuple needs a compile-time index, so the fold tests each position and visits the one
    // that equals index; an index past the end visits nothing.
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        ((I == index ? (visit(std::get<I>(fields)), 0) : 0), ...);
    }(std::make_index_sequence<std::tuple_size_v<Fields>>{});
}

template <class Fields>
std::optional<std::size_t> field_position(const Fields& fields, std::string_view name) {
    std::optional<std::size_t> position;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        ((std::get<I>(fields).name == name ? (position = I, 0) : 0), ...);
    }(std::make_index_sequence<std::tuple_size_v<Fields>>{});
    return position;
}

template <class Record>
codec::Refusal read_field(Record& record, std::size_t position, const Json& value) {
    // Stays empty when the value was read, which callers take as success.
    codec::Refusal refusal;
    with_field(Record::fields(), position, [&](const auto& descriptor) {
        refusal = codec::read(value, record.*(descriptor.member), descriptor.kind);
    });
    return refusal;
}

template <class Record>
std::expected<Step, std::string> read_object(const RawStep& raw) {
    constexpr auto fields = Record::fields();
    constexpr std::size_t count = std::tuple_size_v<decltype(fields)>;
    Record record{};
    std::array<bool, count> given{};
    for (const auto& [key, value] : raw.members) {
        auto position = field_position(fields, key);
        // Unknown members are skipped before the duplicate check, so they may repeat and hold any
        // value.
        if (!position) continue;
        if (given[*position]) return std::unexpected(messages::duplicate_field(key));
        given[*position] = true;
        if (auto refusal = read_field(record, *position, value)) return std::unexpected(*refusal);
    }
    std::optional<std::string> missing;
    // Once missing is set the remaining tests do nothing, so the message names the first absent
    // required field in descriptor order. This runs after all members are read, so a bad value is
    // reported ahead of an absent field.
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        ((!missing && !given[I] && std::get<I>(fields).presence == detail::Presence::required
              ? (missing = messages::missing_field(std::get<I>(fields).name), 0)
              : 0),
         ...);
    }(std::make_index_sequence<count>{});
    if (missing) return std::unexpected(*missing);
    return Step(std::move(record));
}

template <class Record>
std::expected<Step, std::string> read_array(const RawStep& raw) {
    constexpr auto fields = Record::fields();
    constexpr std::size_t count = std::tuple_size_v<decltype(fields)>;
    Record record{};
    const std::size_t given = raw.elements.size();
    for (std::size_t position = 0; position < count; ++position) {
        if (position < given) {
            if (auto refusal = read_field(record, position, raw.elements[position])) {
                return std::unexpected(*refusal);
            }
            // Positions past the given elements fall through to the check below: optional ones
            // keep the record's defaults, and a required one refuses the step. For tap without
            // elements this gives "invalid length 0, expected struct variant Step::Tap with 5
            // elements".
            continue;
        }
        bool needed = false;
        with_field(fields, position, [&](const auto& descriptor) { needed = descriptor.presence == detail::Presence::required; });
        if (needed) {
            return std::unexpected(messages::invalid_length(
                given, fmt::format("struct variant {} with {} element{}", Step::variant_name(raw.op), count,
                                   count == 1 ? "" : "s")));
        }
    }
    // Surplus elements are refused after the known ones have been read. For ["undo",1] the count
    // is 0, so the loop never runs and the text is "invalid length 1, expected 0 elements in
    // sequence".
    if (given > count) return std::unexpected(messages::invalid_length(given, messages::elements_in_sequence(count)));
    return Step(std::move(record));
}

template <class Record>
std::expected<Step, std::string> read_record(const RawStep& raw) {
    return raw.shape == RawStep::Shape::object ? read_object<Record>(raw) : read_array<Record>(raw);
}

using Reader = std::expected<Step, std::string> (*)(const RawStep&);

// Built over StepRecord in the same order as the op names, so one StepOp selects both the name and
// the reader.
constexpr auto readers = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<Reader, sizeof...(I)>{&read_record<std::variant_alternative_t<I, StepRecord>>...};
}(std::make_index_sequence<step_op_count>{});

} // namespace

std::expected<Step, std::string> decode_raw_step(const RawStep& raw) { return readers.at(raw.op)(raw); }

std::expected<Step, std::string> Step::from_value(const Json& value) {
    RawStep raw;
    // Stores the op in raw and returns nothing on success; otherwise returns the refusal text.
    auto read_tag = [&](const Json& tag) -> std::optional<std::string> {
        if (!tag.is_string()) return messages::invalid_type(messages::describe(tag), "variant identifier");
        auto op = Step::op_index(tag.get_ref<const std::string&>());
        if (!op) return op.error();
        raw.op = *op;
        return {};
    };
    if (value.is_object()) {
        bool tagged = false;
        for (const auto& [key, member] : value.items()) {
            if (key == "op") {
                if (auto refusal = read_tag(member)) return std::unexpected(*refusal);
                tagged = true;
            } else {
                // Members are set aside unread, because op may come after them and the record type
                // is not known before it.
                raw.members.emplace_back(key, member);
            }
        }
        if (!tagged) return std::unexpected(messages::missing_field("op"));
    } else if (value.is_array()) {
        if (value.empty()) return std::unexpected(messages::missing_field("op"));
        if (auto refusal = read_tag(value.front())) return std::unexpected(*refusal);
        // The object branch leaves shape alone, so RawStep must start out as an object.
        raw.shape = RawStep::Shape::array;
        // The tag is taken off, so element 0 belongs to field 0.
        raw.elements.assign(value.begin() + 1, value.end());
    } else {
        return std::unexpected(messages::invalid_type(messages::describe(value), "internally tagged enum Step"));
    }
    return decode_raw_step(raw);
}

} // namespace kuv::script
