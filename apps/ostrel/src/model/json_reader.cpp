/*
 * Turns JSON text into a document, with nested callbacks that follow the fixed shape of document,
 * fields, register, and seen or tips. Parsing checks only the structure; the rules on content are
 * applied by validate, which from_json runs and parse does not. Both open a text scope before the
 * first name is read and keep its texts only once the document is accepted. That order matters,
 * because the document's names and actors may point into the scope, which releases what it still
 * holds when it ends.
 */
#include "json_cursor.hpp"

#include <ostrel/model/document.hpp>

#include <kuv/base/utf8.hpp>

#include <limits>

namespace ostrel {

namespace {

using detail::JsonCursor;
using Status = std::expected<void, std::string>;

// Refuses a second occurrence of a member that must occur once.
Status mark_once(bool& seen, JsonCursor& cursor, std::string_view name) {
    if (seen) return cursor.error(std::string("repeated member ") + std::string(name));
    seen = true;
    return {};
}

// The value is read before the entry is stored, so a failed value leaves no entry behind. A key
// that occurs again replaces the earlier value, unlike the members guarded by mark_once.
template <class Map, class ReadValue>
Status read_map(JsonCursor& cursor, Map& out, ReadValue read_value) {
    return cursor.read_object([&](std::string_view key) -> Status {
        auto value = read_value();
        if (!value) return std::unexpected(value.error());
        out.insert_or_assign(key, std::move(*value));
        return {};
    });
}

std::expected<Register, std::string> read_register(JsonCursor& cursor) {
    Register reg;
    bool has_seen = false, has_tips = false;
    auto status = cursor.read_object([&](std::string_view name) -> Status {
        if (name == "seen") {
            if (auto once = mark_once(has_seen, cursor, name); !once) return once;
            // The whole 64-bit range is read here; a narrower limit on counters is not the
            // reader's concern.
            return read_map(cursor, reg.seen,
                            [&] { return cursor.read_unsigned(std::numeric_limits<std::uint64_t>::max()); });
        }
        if (name == "tips") {
            if (auto once = mark_once(has_tips, cursor, name); !once) return once;
            return read_map(cursor, reg.tips, [&] { return cursor.read_string(); });
        }
        return cursor.error("unknown register member");
    });
    if (!status) return std::unexpected(status.error());
    // Only presence is required: a register whose seen and tips are both empty objects passes this
    // point.
    if (!has_seen || !has_tips) return cursor.error("register without seen or tips");
    reg.seen.shrink_to_fit();
    reg.tips.shrink_to_fit();
    return reg;
}

// The same document with every text taken from the process's held texts.
Document held_again(const Document& read) {
    // Names and actors are rebuilt from their characters, not copied as keys, so each is looked up
    // again and finds the copy the process already holds. The scope must still be open, since the
    // old texts are read here.
    Document held{.id = read.id, .version = read.version, .kind = read.kind, .fields = {}};
    for (const auto& [name, reg] : read.fields) {
        Register copy;
        for (const auto& [actor, counter] : reg.seen) copy.seen.emplace(actor.text(), counter);
        for (const auto& [actor, value] : reg.tips) copy.tips.emplace(actor.text(), value);
        held.fields.emplace(name.text(), std::move(copy));
    }
    return held;
}

// Keeps the texts the scope held for an accepted document.
void keep_texts(HeldTextScope& scope, Document& document) {
    // keep reports false when another thread held one of the same texts first. The document then
    // still refers to the scope's copy, which is about to be released, so it is replaced by one
    // that refers to the process's copies.
    if (!scope.keep()) document = held_again(document);
}

std::expected<Document, std::string> parse_document(std::string_view text) {
    JsonCursor cursor(text);
    Document document;
    bool has_version = false, has_id = false, has_kind = false, has_fields = false;
    auto status = cursor.read_object([&](std::string_view name) -> Status {
        if (name == "version") {
            if (auto once = mark_once(has_version, cursor, name); !once) return once;
            // The bound makes the cast below exact; without it 256 would become version 0.
            auto version = cursor.read_unsigned(255);
            if (!version) return std::unexpected(version.error());
            document.version = static_cast<std::uint8_t>(*version);
            return {};
        }
        if (name == "id") {
            if (auto once = mark_once(has_id, cursor, name); !once) return once;
            auto id = cursor.read_string();
            if (!id) return std::unexpected(id.error());
            document.id = std::move(*id);
            return {};
        }
        if (name == "kind") {
            if (auto once = mark_once(has_kind, cursor, name); !once) return once;
            auto kind_text = cursor.read_string();
            if (!kind_text) return std::unexpected(kind_text.error());
            auto kind = kind_from_name(*kind_text);
            if (!kind) return cursor.error("unknown kind");
            document.kind = *kind;
            return {};
        }
        if (name == "fields") {
            if (auto once = mark_once(has_fields, cursor, name); !once) return once;
            return read_map(cursor, document.fields, [&] { return read_register(cursor); });
        }
        return cursor.error("unknown document member");
    });
    if (!status) return std::unexpected(status.error());
    // Members may come in any order, so their presence can be checked only after the object has
    // closed.
    if (!has_version || !has_id || !has_kind || !has_fields) return cursor.error("missing document member");
    cursor.skip_white_space();
    if (!cursor.at_end()) return cursor.error("text after the document");
    document.fields.shrink_to_fit();
    return document;
}

} // namespace

// The names and devices of a text that is refused are never held: a stream
// of refused copies naming new ones would otherwise grow the process for good.
std::expected<Document, std::string> Document::parse(std::string_view text) {
    HeldTextScope scope;
    auto document = parse_document(text);
    if (document) keep_texts(scope, *document);
    return document;
}

std::optional<Document> Document::from_json(std::string_view expected_id, std::string_view text) {
    // An oversized text is refused before any of it is parsed or allocated for.
    if (text.size() > max_json_bytes) return std::nullopt;
    HeldTextScope scope;
    auto document = parse_document(text);
    // Validation comes before keep_texts, so a text that parses but breaks a rule, or carries
    // another id than the expected one, leaves no names or devices held.
    if (!document || !document->validate(expected_id)) return std::nullopt;
    keep_texts(scope, *document);
    return std::move(*document);
}

bool Document::reads_back_from_json() const {
    // The id and the actors are validated hexadecimal ids; every other text
    // is read back exactly when it is UTF-8.
    for (const auto& [name, reg] : fields) {
        // The writer puts U+FFFD in place of a broken byte, so such a name or value would come
        // back changed.
        if (!kuv::utf8::is_valid(name)) return false;
        for (const auto& [_, value] : reg.tips) {
            if (!kuv::utf8::is_valid(value)) return false;
        }
    }
    return true;
}

} // namespace ostrel
