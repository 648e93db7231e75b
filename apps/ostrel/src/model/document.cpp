#include <ostrel/model/document.hpp>

#include <algorithm>
#include <array>
#include <tuple>

namespace ostrel {

namespace {

constexpr std::array<std::string_view, 5> kind_names = {"task", "note", "list", "group", "step"};

// A concurrent completion or trashing wins over its undoing.
bool one_wins(std::string_view field_name) { return field_name == "done" || field_name == "trash"; }

// The counter of the device's next write of a field: one above every counter
// the field has seen, or, where that would reach the largest valid counter,
// one above the device's own. Only the device's own counter must grow for its
// write to supersede its earlier one in every copy; the highest is only a
// rank among concurrent values, so a copy carrying the largest counter (no
// device writes 2^63 times) must not stop the field from being written.
std::expected<std::uint64_t, DocumentError> next_counter(const Register* reg, std::string_view actor) {
    if (!reg) return 1;
    std::uint64_t highest = 0;
    for (const auto& [_, counter] : reg->seen) highest = std::max(highest, counter);
    if (highest > max_write_counter) return std::unexpected(DocumentError::CounterOutOfRange);
    if (highest < max_write_counter - 1) return highest + 1;
    auto own = reg->seen.find(actor);
    const std::uint64_t own_counter = own != reg->seen.end() ? own->second : 0;
    if (own_counter >= max_write_counter) return std::unexpected(DocumentError::CounterOutOfRange);
    return own_counter + 1;
}

} // namespace

std::string_view kind_name(DocumentKind kind) { return kind_names.at(static_cast<std::size_t>(kind)); }

std::optional<DocumentKind> kind_from_name(std::string_view name) {
    for (std::size_t i = 0; i < kind_names.size(); ++i) {
        if (kind_names[i] == name) return static_cast<DocumentKind>(i);
    }
    return std::nullopt;
}

std::optional<std::pair<std::string_view, std::string_view>>
Register::pick_tip(std::string_view field_name) const {
    // A field one device wrote, the common case, needs no ranking.
    if (tips.size() == 1) return std::pair<std::string_view, std::string_view>(tips.begin()->first, tips.begin()->second);
    const bool prefer_one = one_wins(field_name);
    // Compared key by key: a "1" where one wins, then the actor's counter (an
    // actor missing from seen below any counter), then the actor id.
    auto rank = [&](const Actor& actor, const CompactText& value) {
        auto counter = seen.find(actor);
        const bool known = counter != seen.end();
        return std::tuple(prefer_one && value == "1", known, known ? counter->second : 0, std::string_view(actor));
    };
    std::optional<std::pair<std::string_view, std::string_view>> best;
    std::optional<decltype(rank(Actor(), {}))> best_rank;
    for (const auto& [actor, value] : tips) {
        auto candidate = rank(actor, value);
        if (!best_rank || candidate > *best_rank) {
            best_rank = candidate;
            best.emplace(actor, value);
        }
    }
    return best;
}

std::string Document::get(std::string_view field_name) const {
    auto field = fields.find(field_name);
    if (field == fields.end()) return {};
    auto tip = field->second.pick_tip(field_name);
    return tip ? std::string(tip->second) : std::string();
}

DocumentResult Document::set(std::string_view actor, std::string_view field_name, std::string_view value) {
    if (!is_well_formed_id(actor)) return std::unexpected(DocumentError::BadActor);
    if (auto accepted = validate_field(*this, field_name, value); !accepted) return accepted;

    auto existing = fields.find(field_name);
    if (existing != fields.end()) {
        const Register& reg = existing->second;
        if (reg.tips.size() == 1 && reg.tips.begin()->second == value) return {};
    }
    auto counter = next_counter(existing != fields.end() ? &existing->second : nullptr, actor);
    if (!counter) return std::unexpected(counter.error());

    // Entries and texts that already exist are reused: an edit of a field this
    // device wrote last allocates nothing for the field.
    Register& reg = existing != fields.end() ? existing->second : fields[field_name];
    if (auto own = reg.seen.find(actor); own != reg.seen.end()) own->second = *counter;
    else reg.seen.emplace(actor, *counter);
    if (reg.tips.size() == 1 && reg.tips.begin()->first == actor) {
        reg.tips.begin()->second.assign(value);
    } else {
        reg.tips.clear();
        reg.tips.emplace(actor, value);
    }
    return {};
}

std::vector<std::string> Document::versions(std::string_view field_name) const {
    std::vector<std::string> values;
    auto field = fields.find(field_name);
    if (field == fields.end()) return values;
    for (const auto& [_, value] : field->second.tips) values.emplace_back(value.view());
    std::ranges::sort(values);
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

} // namespace ostrel
