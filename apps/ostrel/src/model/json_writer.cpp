// The one text form of a document. The sync pass uploads a merged document
// only when its text differs from the server's body byte for byte, so the
// output must be canonical: ordered maps, no white space, a fixed set of
// escapes.
#include <ostrel/model/document.hpp>

#include <charconv>

namespace ostrel {

namespace {

void write_string(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default:
            if (byte < 0x20) {
                out += "\\u00";
                out += hex[byte >> 4];
                out += hex[byte & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void write_number(std::string& out, std::uint64_t value) {
    char digits[20];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

// `"name":` with the separator that precedes every member but the first.
void write_member_name(std::string& out, std::string_view name, bool& first) {
    if (!first) out += ',';
    first = false;
    write_string(out, name);
    out += ':';
}

} // namespace

std::optional<std::string> Document::to_json() const {
    if (validate(id)) return std::nullopt;
    std::string out;
    out.reserve(128);
    out += R"({"version":)";
    write_number(out, version);
    out += R"(,"id":)";
    write_string(out, id);
    out += R"(,"kind":)";
    write_string(out, kind_name(kind));
    out += R"(,"fields":{)";
    bool first_field = true;
    for (const auto& [name, reg] : fields) {
        write_member_name(out, name, first_field);
        out += R"({"seen":{)";
        bool first = true;
        for (const auto& [actor, counter] : reg.seen) {
            write_member_name(out, actor, first);
            write_number(out, counter);
        }
        out += R"(},"tips":{)";
        first = true;
        for (const auto& [actor, value] : reg.tips) {
            write_member_name(out, actor, first);
            write_string(out, value);
        }
        out += "}}";
    }
    out += "}}";
    return out;
}

} // namespace ostrel
