#include <kuv/script-protocol/format.hpp>

#include "escaping.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace kuv::script::format {

namespace {

// Words that YAML 1.1 or 1.2 resolves to a boolean or null.
constexpr std::array<std::string_view, 10> special_words{"y", "n", "yes", "no", "on", "off",
                                                         "true", "false", "null", "~"};

bool is_plain_safe(std::string_view text) {
    if (text.empty()) return false;
    auto is_letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (!is_letter(text.front())) return false;
    for (char c : text) {
        bool allowed = is_letter(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '/';
        if (!allowed) return false;
    }
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return std::find(special_words.begin(), special_words.end(), lower) == special_words.end();
}

// Not the JSON escaper: a YAML document may not carry C1 controls, a byte
// order mark or U+2028/U+2029 as they stand (JSON passes them through), and
// YAML has short forms of its own for some of them.
void write_quoted(std::string_view text, std::string& out) {
    out.push_back('"');
    append_escaped(
        text, out,
        [](char32_t c) -> std::optional<std::string> {
            switch (c) {
            case U'"': return "\\\"";
            case U'\\': return "\\\\";
            case U'\n': return "\\n";
            case U'\t': return "\\t";
            case U'\r': return "\\r";
            case 0x2028: return "\\L";
            case 0x2029: return "\\P";
            case 0xfeff: return "\\uFEFF";
            default:
                if (c < 0x20 || c == 0x7f) return fmt::format("\\x{:02X}", static_cast<unsigned>(c));
                if (c >= 0x80 && c <= 0x9f) return fmt::format("\\u{:04X}", static_cast<unsigned>(c));
                return std::nullopt;
            }
        },
        // YAML text cannot carry a byte that is not UTF-8.
        [](unsigned char) { return std::string("\\uFFFD"); });
    out.push_back('"');
}

void write_scalar(const Json& value, std::string& out) {
    if (write_json_atom(value, out)) return; // JSON's flags, numbers and null read as the same in YAML
    switch (value.type()) {
    case Json::value_t::string: {
        const auto& text = value.get_ref<const std::string&>();
        if (is_plain_safe(text)) out += text;
        else write_quoted(text, out);
        break;
    }
    case Json::value_t::array: out += "[]"; break;
    default: out += "{}";
    }
}

bool is_block(const Json& value) { return (value.is_object() || value.is_array()) && !value.empty(); }

void write_sequence(const Json& sequence, std::size_t indent, std::string& out);

// Members of a mapping; the first starts where the caller left the line.
void write_mapping(const Json& mapping, std::size_t indent, std::string& out, bool first_on_line) {
    for (const auto& [key, value] : mapping.items()) {
        if (!first_on_line) out.append(indent, ' ');
        first_on_line = false;
        write_scalar(Json(key), out);
        out.push_back(':');
        if (value.is_object() && !value.empty()) {
            out.push_back('\n');
            write_mapping(value, indent + 2, out, false);
        } else if (value.is_array() && !value.empty()) {
            out.push_back('\n');
            write_sequence(value, indent, out);
        } else {
            out.push_back(' ');
            write_scalar(value, out);
            out.push_back('\n');
        }
    }
}

void write_sequence(const Json& sequence, std::size_t indent, std::string& out) {
    for (const auto& item : sequence) {
        out.append(indent, ' ');
        out.push_back('-');
        if (item.is_object() && is_block(item)) {
            out.push_back(' ');
            write_mapping(item, indent + 2, out, true);
        } else if (is_block(item)) {
            out.push_back('\n');
            write_sequence(item, indent + 2, out);
        } else {
            out.push_back(' ');
            write_scalar(item, out);
            out.push_back('\n');
        }
    }
}

} // namespace

std::string to_block_yaml(const Json& document) {
    std::string out;
    if (!is_block(document) || !document.is_object()) {
        write_scalar(document, out);
        out.push_back('\n');
        return out;
    }
    write_mapping(document, 0, out, false);
    return out;
}

} // namespace kuv::script::format
