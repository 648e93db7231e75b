// The one text form of a document. The sync pass uploads a merged document
// only when its text differs from the server's body byte for byte, so the
// output must be canonical: ordered maps, no white space, a fixed set of
// escapes.
#include <ostrel/model/document.hpp>

#include <kuv/base/json_string.hpp>

#include <charconv>

namespace ostrel {

namespace {

void write_number(std::string& out, std::uint64_t value) {
    char digits[20];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

// `"name":` with the separator that precedes every member but the first.
void write_member_name(std::string& out, std::string_view name, bool& first) {
    if (!first) out += ',';
    first = false;
    kuv::write_json_string(name, out);
    out += ':';
}

} // namespace

std::optional<std::string> Document::to_json() const {
    if (!validate(id)) return std::nullopt;
    std::string out;
    out.reserve(128);
    out += R"({"version":)";
    write_number(out, version);
    out += R"(,"id":)";
    kuv::write_json_string(id, out);
    out += R"(,"kind":)";
    kuv::write_json_string(kind_name(kind), out);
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
            kuv::write_json_string(value, out);
        }
        out += "}}";
    }
    out += "}}";
    return out;
}

} // namespace ostrel
