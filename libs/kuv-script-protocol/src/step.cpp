/*
 * Ties each step record to its op name and its JSON object. A StepOp is the position of the
 * record's type in StepRecord, and the name table is built in that same order. Step::to_value
 * visits the held record and writes its fields through their descriptors, and element_ids searches
 * the resulting object.
 */
#include "field_codec.hpp"
#include "messages.hpp"

#include <kuv/script-protocol/step.hpp>

#include <array>

namespace kuv::script {

namespace {

// Moving an alternative within StepRecord changes its StepOp number, and this table follows along.
constexpr auto op_names = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<std::string_view, sizeof...(I)>{std::variant_alternative_t<I, StepRecord>::op...};
}(std::make_index_sequence<step_op_count>{});

template <class Record>
Json record_value(const Record& record) {
    Json object = Json::object();
    object["op"] = std::string(Record::op);
    std::apply(
        [&](const auto&... descriptor) {
            [[maybe_unused]] auto add = [&](const auto& field) {
                const auto& value = record.*(field.member);
                if constexpr (codec::IsOptional<std::decay_t<decltype(value)>>::value) {
                    // An unset optional with any other omit setting is still passed to
                    // codec::write.
                    if (field.omit == detail::Omit::when_unset && !value) return;
                }
                if constexpr (std::is_same_v<std::decay_t<decltype(value)>, bool>) {
                    if (field.omit == detail::Omit::when_false && !value) return;
                }
                object[std::string(field.name)] = codec::write(value);
            };
            (add(descriptor), ...);
        },
        Record::fields());
    return object;
}

} // namespace

std::expected<StepOp, std::string> Step::op_index(std::string_view name) {
    for (std::size_t i = 0; i < op_names.size(); ++i) {
        if (op_names[i] == name) return i;
    }
    return std::unexpected(messages::unknown_variant(name, op_names));
}

std::string_view Step::op_name(StepOp op) { return op_names.at(op); }

std::string Step::variant_name(StepOp op) {
    std::string name = "Step::";
    bool upper = true;
    // Turns wait_idle into Step::WaitIdle: the start and each underscore make the next letter a
    // capital, and the underscore itself is dropped.
    for (char c : op_names.at(op)) {
        if (c == '_') {
            upper = true;
            continue;
        }
        name.push_back(upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
        upper = false;
    }
    return name;
}

Json Step::to_value() const {
    return std::visit([](const auto& record) { return record_value(record); }, m_record);
}

std::vector<std::string> Step::element_ids() const {
    Json value = to_value();
    std::vector<std::string> ids;
    for (const char* member : {"id", "relative_to", "item_id"}) {
        auto found = value.find(member);
        // A member that is present but not a string, such as null, adds no ID.
        if (found != value.end() && found->is_string()) ids.push_back(found->get<std::string>());
    }
    // Toolbar holds its ID in item, which is not among the names searched above.
    if (const auto* toolbar = get_if<op::Toolbar>()) ids.push_back(toolbar->item);
    return ids;
}

} // namespace kuv::script
