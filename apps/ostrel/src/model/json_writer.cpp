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

// A literal of a text that needs no escape and is UTF-8: the document's id
// and the actors, which validation holds to lower-case hexadecimal, and the
// kind names.
void write_plain_string(std::string& out, std::string_view text) {
    out += '"';
    out += text;
    out += '"';
}

// The separator that precedes every member but the first.
void write_separator(std::string& out, bool& first) {
    if (!first) out += ',';
    first = false;
}

// Room for the whole text, so that it is written without growing: every
// text with its quotes and punctuation, a counter at its longest; escapes
// may still ask for a little more.
std::size_t estimated_size(const Document& document) {
    std::size_t size = 64 + document.id.size();
    for (const auto& [name, reg] : document.fields) {
        size += name.size() + 24;
        for (const auto& [actor, _] : reg.seen) size += actor.size() + 24;
        for (const auto& [actor, value] : reg.tips) size += actor.size() + value.size() + 6;
    }
    return size;
}

} // namespace

std::optional<std::string> Document::to_json() const {
    if (!validate(id)) return std::nullopt;
    std::string out;
    out.reserve(estimated_size(*this));
    out += R"({"version":)";
    write_number(out, version);
    out += R"(,"id":)";
    write_plain_string(out, id);
    out += R"(,"kind":)";
    write_plain_string(out, kind_name(kind));
    out += R"(,"fields":{)";
    bool first_field = true;
    for (const auto& [name, reg] : fields) {
        write_separator(out, first_field);
        kuv::write_json_string(name, out);
        out += R"(:{"seen":{)";
        bool first = true;
        for (const auto& [actor, counter] : reg.seen) {
            write_separator(out, first);
            write_plain_string(out, actor);
            out += ':';
            write_number(out, counter);
        }
        out += R"(},"tips":{)";
        first = true;
        for (const auto& [actor, value] : reg.tips) {
            write_separator(out, first);
            write_plain_string(out, actor);
            out += ':';
            kuv::write_json_string(value, out);
        }
        out += "}}";
    }
    out += "}}";
    return out;
}

} // namespace ostrel
