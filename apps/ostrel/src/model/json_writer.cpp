// The one text form of a document. The sync pass uploads a merged document
// only when its text differs from the server's body byte for byte, so the
// output must be canonical: ordered maps, no white space, a fixed set of
// escapes.
#include "model/json_size.hpp"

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

// The text's length when every field name and value takes
// `bytes_per_text_byte` bytes per byte of its own: with 1, room for the
// usual text, written without growing (escapes may ask for a little more);
// with 6, a bound no text reaches, since an escape or the U+FFFD that stands
// for a broken byte takes at most six bytes. Every text comes with its quotes
// and punctuation, a counter at its longest.
std::size_t estimated_size(const Document& document, std::size_t bytes_per_text_byte) {
    std::size_t size = 64 + document.id.size();
    for (const auto& [name, reg] : document.fields) {
        size += name.size() * bytes_per_text_byte + 25;
        for (const auto& [actor, _] : reg.seen) size += actor.size() + 24;
        for (const auto& [actor, value] : reg.tips) size += actor.size() + value.size() * bytes_per_text_byte + 6;
    }
    return size;
}

// The text, whether or not the document keeps the rules.
std::string write_json(const Document& document) {
    std::string out;
    out.reserve(estimated_size(document, 1));
    out += R"({"version":)";
    write_number(out, document.version);
    out += R"(,"id":)";
    write_plain_string(out, document.id);
    out += R"(,"kind":)";
    write_plain_string(out, kind_name(document.kind));
    out += R"(,"fields":{)";
    bool first_field = true;
    for (const auto& [name, reg] : document.fields) {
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

} // namespace

bool detail::json_text_too_large(const Document& document) {
    // Only a document that might pass the limit is written out to be measured.
    return estimated_size(document, 6) > max_json_bytes && write_json(document).size() > max_json_bytes;
}

std::optional<std::string> Document::to_json() const {
    if (!validate(id)) return std::nullopt;
    return write_json(*this);
}

} // namespace ostrel
