#include <ostrel/model/document.hpp>

#include <algorithm>

namespace ostrel {

namespace {

enum class TipFate { Keep, Drop, Inconsistent };

// Whether `own`'s tip (actor, value) survives against `other`: it does unless
// the other copy has seen a later write of that actor on this field, or has
// seen exactly this write and replaced it since. Equal counters with another
// value mean the two copies disagree about one write.
TipFate judge_tip(const Register& own, const Register& other, const Actor& actor, std::string_view value) {
    auto own_seen = own.seen.find(actor);
    if (own_seen == own.seen.end()) return TipFate::Inconsistent;
    auto other_seen = other.seen.find(actor);
    if (other_seen == other.seen.end() || own_seen->second > other_seen->second) return TipFate::Keep;
    if (own_seen->second < other_seen->second) return TipFate::Drop;
    auto other_tip = other.tips.find(actor);
    if (other_tip == other.tips.end()) return TipFate::Drop;
    return other_tip->second == value ? TipFate::Keep : TipFate::Inconsistent;
}

// Adds the surviving tips of `own` to `merged`; false when the copies are inconsistent.
bool keep_surviving_tips(const Register& own, const Register& other, Register& merged) {
    for (const auto& [actor, value] : own.tips) {
        switch (judge_tip(own, other, actor, value)) {
        case TipFate::Inconsistent: return false;
        case TipFate::Keep: merged.tips.emplace(actor, value); break;
        case TipFate::Drop: break;
        }
    }
    return true;
}

std::optional<Register> merge_registers(const Register& left, const Register& right) {
    Register merged;
    merged.seen = left.seen;
    for (const auto& [actor, counter] : right.seen) {
        auto& slot = merged.seen[actor];
        slot = std::max(slot, counter);
    }
    if (!keep_surviving_tips(left, right, merged) || !keep_surviving_tips(right, left, merged)) return std::nullopt;
    if (merged.tips.empty()) return std::nullopt;
    return merged;
}

} // namespace

std::expected<Document, DocumentError> Document::merge(const Document& local, const Document& remote) {
    if (local.id != remote.id || local.kind != remote.kind || local.version != remote.version) {
        return std::unexpected(DocumentError::OtherDocument);
    }
    Document result = local;
    for (const auto& [name, remote_register] : remote.fields) {
        auto local_field = local.fields.find(name);
        if (local_field == local.fields.end()) {
            result.fields.emplace(name, remote_register);
            continue;
        }
        auto merged = merge_registers(local_field->second, remote_register);
        if (!merged) return std::unexpected(DocumentError::InconsistentField);
        result.fields[name] = std::move(*merged);
    }
    if (auto valid = result.validate(local.id); !valid) return std::unexpected(valid.error());
    return result;
}

} // namespace ostrel
