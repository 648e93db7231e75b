#include <kuv/persistence/sql_value.hpp>

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace kuv::persistence {

namespace {

// A text quoted and escaped the way a debug form shows it.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) out += fmt::format("\\u{{{:x}}}", c);
            else out += c;
        }
    }
    return out + "\"";
}

} // namespace

PersistResult<std::string> SqlValue::as_text() const {
    if (auto text = text_if()) return *text;
    return fail(PersistenceErrorKind::Decode, fmt::format("expected TEXT, found {}", debug()));
}

std::string SqlValue::debug() const {
    switch (kind()) {
    case Kind::Null: return "Null";
    case Kind::Int: return fmt::format("Int({})", *as_int());
    case Kind::Real: return fmt::format("Real({})", *as_real());
    case Kind::Text: return fmt::format("Text({})", quoted(*text_if()));
    case Kind::Blob: return fmt::format("Blob([{}])", fmt::join(*as_blob(), ", "));
    }
    return {};
}

std::string quote_ident(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

} // namespace kuv::persistence
