// The texts of the item list: banner, row detail line and empty state.
#include <ostrel/model/fields.hpp>
#include <ostrel/navigation/destination.hpp>
#include <ostrel/navigation/destinations.hpp>
#include <ostrel/views/item_list.hpp>

#include <kuv/base/utf8.hpp>
#include <kuv/localization-ui/localized_text.hpp>
#include <kuv/localization/lookup.hpp>

#include <cstddef>

namespace ostrel {

namespace {

// Counted in decoded characters, not bytes, so the limit is the same for text in any script.
constexpr std::size_t detail_characters = 120;

std::string message_with(std::string id, std::string name, kuv::localization::MessageArg::Value value) {
    return kuv::localization::LocalizedText(std::move(id)).arg(std::move(name), std::move(value)).resolve();
}

// The text before the first line feed (one carriage return before it
// dropped), cut to its first characters.
std::string first_line(std::string_view body) {
    // Without a line feed the search gives npos and the whole body is the line.
    std::string_view line = body.substr(0, body.find('\n'));
    // The line is shorter than the body only if a line feed was found. "abc\r\ndef" gives "abc",
    // while a body of just "abc\r" keeps its carriage return.
    if (line.size() < body.size() && line.ends_with('\r')) line.remove_suffix(1);
    std::size_t offset = 0;
    // The offset moves by whole characters, so the cut cannot split one: of 130 two-byte
    // characters the first 120 stay, 240 bytes. Bytes that do not decode end the text there,
    // keeping what came before.
    for (std::size_t characters = 0; offset < line.size() && characters < detail_characters; ++characters) {
        const auto decoded = kuv::utf8::decode(line, offset);
        if (!decoded) break;
        offset += decoded->length;
    }
    return std::string(line.substr(0, offset));
}

} // namespace

// A tag is titled by its own name. Otherwise a document with the destination's container id gives
// the title, and the smart list's label serves when there is none.
std::string column_title(const Scene& scene) {
    const Destination shown = scene.destination.get();
    if (shown.kind() == Destination::Kind::Tag) return std::string(shown.tag_name());
    auto title = scene.documents.with([&](const SharedDocuments& documents) -> std::optional<std::string> {
        if (const auto found = documents.find(shown.container_id()); found != documents.end())
            return display_title(*found->second);
        return std::nullopt;
    });
    return title ? std::move(*title) : smart_list_style(shown.text()).label;
}

std::string item_count_badge(const Scene& scene) {
    // No count yet while the stored items are still being read.
    if (scene.loading.get()) return {};
    return message_with("item_count", "count", static_cast<double>(scene.visible.with([](const ItemRows& rows) { return rows.size(); })));
}

// Shows one thing only, in this order: the due date, the tags joined by commas, the first line of
// the body.
std::string item_row_detail(const Document& document, std::string_view today) {
    if (const std::string_view due_date = due(document); !due_date.empty()) {
        // A plain text comparison, which orders dates only when both are written year first with
        // fixed widths: "2031-04-09" comes before "2031-04-10". An item due today is not overdue,
        // nor is a finished one however old its date.
        const bool overdue = due_date < today && !is_done(document);
        return message_with(overdue ? "overdue" : "due_on", "date", std::string(due_date));
    }
    if (const auto tags = document.tags(); !tags.empty()) {
        std::string joined;
        for (const std::string& tag : tags) {
            if (!joined.empty()) joined += ", ";
            joined += tag;
        }
        return joined;
    }
    return first_line(body(document));
}

// A name outside this list, or none, gets the last colour, the one the empty list's symbol also
// uses.
kuv::Rgba item_color(const Document& document) {
    const std::string_view color = ostrel::color(document);
    if (color == "mint") return kuv::Rgba::from_bytes(0x24, 0x87, 0x72);
    if (color == "blue") return kuv::Rgba::from_bytes(0x39, 0x79, 0xB8);
    if (color == "rose") return kuv::Rgba::from_bytes(0xC4, 0x59, 0x72);
    if (color == "amber") return kuv::Rgba::from_bytes(0xBD, 0x70, 0x1B);
    if (color == "slate") return kuv::Rgba::from_bytes(0x73, 0x83, 0x96);
    return kuv::Rgba::from_bytes(0x79, 0x65, 0xBE);
}

// A search comes before the destination: with text in the field, even an empty Today list says
// that nothing was found.
std::string empty_list_text(const Destination& shown, std::string_view search) {
    if (!search.empty()) return kuv::localization::localize("empty_search");
    if (shown.is(SmartList::Today)) return kuv::localization::localize("empty_today");
    if (shown.is(SmartList::Inbox)) return kuv::localization::localize("empty_inbox");
    return kuv::localization::localize("empty_list");
}

// Only Today has a hint of its own; the inbox, despite its separate empty text, shares the general
// one.
std::string empty_list_hint(const Destination& shown) {
    return kuv::localization::localize(shown.is(SmartList::Today) ? "empty_day_hint" : "empty_capture");
}

} // namespace ostrel
