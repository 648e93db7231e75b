// Document entries to records: what is required, how text is cleaned, what
// is dropped, and how many entries a feed holds.
#include <kuv/piece-corvane/apps_feed.hpp>

#include <kuv/base/utf8.hpp>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace kuv::corvane {
namespace {

using Json = nlohmann::json;

// Counted in decoded UTF-8 sequences, not bytes: 240 characters of three bytes each are kept as
// 720 bytes.
constexpr std::size_t max_text_chars = 240;
// Counts the texts kept after cleaning, so blank or non-string values do not use up the limit.
constexpr std::size_t max_texts = 64;
// Measured over the whole address, scheme included; exactly 2048 bytes still passes.
constexpr std::size_t max_url_bytes = 2048;

// The pointer refers into the given object, so it is valid only as long as that document lives.
// Anything that is not an object gives null, which lets callers pass entries of any JSON kind. A
// member that is present with the value null gives a non-null pointer.
const Json* member(const Json& object, const char* name) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

// Trimmed of White_Space and cut to 240 characters; none when empty.
std::optional<std::string> cleaned_text(const Json* value) {
    if (value == nullptr || !value->is_string()) return std::nullopt;
    const std::string_view trimmed = utf8::trim(value->get_ref<const std::string&>());
    if (trimmed.empty()) return std::nullopt;
    // The offset moves by whole sequences, so the cut cannot split a character. The decode result
    // is used without a check because the JSON parser refuses strings with ill-formed UTF-8.
    std::size_t offset = 0;
    for (std::size_t chars = 0; chars < max_text_chars && offset < trimmed.size(); ++chars)
        offset += utf8::decode(trimmed, offset)->length;
    return std::string(trimmed.substr(0, offset));
}

// The address is taken as written, without trimming: one with a leading space fails the scheme
// test and counts as absent.
std::optional<std::string> feed_url(const Json* value) {
    if (value == nullptr || !value->is_string()) return std::nullopt;
    const auto& text = value->get_ref<const std::string&>();
    if (!accept_feed_url(text)) return std::nullopt;
    return text;
}

// A missing or non-object value gives an empty map, which the decoders treat as fatal for a name
// or title and as harmless for a summary or body.
FeedTexts feed_texts(const Json* value) {
    FeedTexts texts;
    if (value == nullptr || !value->is_object()) return texts;
    for (const auto& [tag, text] : value->items()) {  // std::map: byte order of the tags
        // Beyond the limit, the tags that sort last are the ones lost.
        if (texts.size() == max_texts) break;
        if (auto cleaned = cleaned_text(&text)) texts.emplace(tag, std::move(*cleaned));
    }
    return texts;
}

// The store address is required and the id is not: a link without an id is kept, an id without an
// acceptable address is dropped.
std::optional<FeedStoreLink> decode_store_link(const Json* value) {
    if (value == nullptr || !value->is_object()) return std::nullopt;
    auto store = feed_url(member(*value, "store"));
    if (!store) return std::nullopt;
    return FeedStoreLink{cleaned_text(member(*value, "id")), std::move(*store)};
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// "YYYY-MM-DD" by shape only. The outer none drops the announcement; an
// inner none is "no date".
std::optional<std::optional<std::string>> decode_feed_date(const Json* value) {
    // An absent member and a JSON null both mean "no date": the outer optional is set and the
    // inner one is empty.
    if (value == nullptr || value->is_null()) return std::optional<std::string>();
    auto text = cleaned_text(value);
    // Ten bytes exactly, which also keeps the indexes below in range. Surrounding white space is
    // already gone, but a blank string ends here and drops the announcement.
    if (!text || text->size() != 10) return std::nullopt;
    for (std::size_t i = 0; i < 10; ++i) {
        // Positions 4 and 7 hold the dashes, the rest digits. "2024-99-99" passes, while
        // "2024-5-001" fails at index 6. The fixed width is what lets announcement_is_current
        // compare dates as plain strings.
        const bool dash = i == 4 || i == 7;
        if (dash ? (*text)[i] != '-' : !is_ascii_digit((*text)[i])) return std::nullopt;
    }
    return text;
}

// An app needs a token, at least one name text and at least one address to open. A bad icon,
// summary or single link is left out without losing the app.
std::optional<FeedApp> decode_feed_app(const Json& entry) {
    if (!entry.is_object()) return std::nullopt;
    FeedApp app;
    auto token = cleaned_text(member(entry, "token"));
    if (!token) return std::nullopt;
    app.token = std::move(*token);
    app.name = feed_texts(member(entry, "name"));
    if (app.name.empty()) return std::nullopt;
    // This tag is the fallback when no name or summary matches the user's language.
    app.locale = cleaned_text(member(entry, "locale")).value_or("en");
    app.summary = feed_texts(member(entry, "summary"));
    app.icon = feed_url(member(entry, "icon"));
    app.page = feed_url(member(entry, "page"));
    app.ios = decode_store_link(member(entry, "ios"));
    app.android = decode_store_link(member(entry, "android"));
    // app_link relies on this: a decoded app has at least one address for its row.
    if (!app.page && !app.ios && !app.android) return std::nullopt;
    return app;
}

// Has no object test of its own: for any other JSON kind member() gives null, the title stays
// empty and the entry is dropped.
std::optional<FeedAnnouncement> decode_feed_announcement(const Json& entry) {
    FeedAnnouncement announcement;
    announcement.title = feed_texts(member(entry, "title"));
    if (announcement.title.empty()) return std::nullopt;
    auto id = cleaned_text(member(entry, "id"));
    if (!id) return std::nullopt;
    announcement.id = std::move(*id);
    announcement.body = feed_texts(member(entry, "body"));
    announcement.url = feed_url(member(entry, "url"));
    // No list, or a list without usable strings, leaves platforms empty, which
    // announcement_is_current reads as every platform.
    if (const Json* platforms = member(entry, "platforms"); platforms != nullptr && platforms->is_array())
        for (const Json& platform : *platforms)
            if (auto text = cleaned_text(&platform)) announcement.platforms.push_back(std::move(*text));
    auto from = decode_feed_date(member(entry, "from"));
    auto until = decode_feed_date(member(entry, "until"));
    // A malformed date drops the whole announcement, so it is not shown without the limit it was
    // meant to have.
    if (!from || !until) return std::nullopt;
    announcement.from = std::move(*from);
    announcement.until = std::move(*until);
    return announcement;
}

// Text for the error message only: schema 2 gives "Some(2)", while a missing, negative, fractional
// or string schema gives "None".
std::string schema_text(const Json& document) {
    const Json* schema = member(document, "schema");
    if (schema != nullptr && schema->is_number_unsigned()) return fmt::format("Some({})", schema->get<std::uint64_t>());
    return "None";
}

// Covers the C0 range, DEL and the C1 range 0x80 to 0x9f.
bool is_control(char32_t c) { return c <= 0x1f || (c >= 0x7f && c <= 0x9f); }

}  // namespace

bool accept_feed_url(std::string_view url) {
    constexpr std::string_view scheme = "https://";
    // Validity is tested before the loop below, which uses each decode result without a check.
    if (!url.starts_with(scheme) || url.size() > max_url_bytes || !utf8::is_valid(url)) return false;
    const std::string_view rest = url.substr(scheme.size());
    const std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
    // User information before the host is refused, but an "@" later in the path is allowed.
    if (host.empty() || host.find('@') != std::string_view::npos) return false;
    for (std::size_t offset = 0; offset < url.size();) {
        const auto decoded = utf8::decode(url, offset);
        if (utf8::is_white_space(decoded->code_point) || is_control(decoded->code_point)) return false;
        offset += decoded->length;
    }
    return true;
}

// Fails as a whole only for bad JSON, another schema or a missing apps array; a bad entry is
// skipped by itself. The result carries the two lists, and callers add icons and validators.
std::expected<AppsFeed, std::string> AppsFeed::parse(std::span<const std::uint8_t> bytes) {
    Json document;
    try {
        document = Json::parse(bytes.begin(), bytes.end());
    } catch (const Json::exception& error) {
        return std::unexpected(fmt::format("not JSON: {}", error.what()));
    }
    const Json* schema = member(document, "schema");
    // The number must be an unsigned integer, so 1.0 and "1" are refused as well.
    if (schema == nullptr || !schema->is_number_unsigned() || schema->get<std::uint64_t>() != 1)
        return std::unexpected(fmt::format("schema {}, expected {}", schema_text(document), 1));
    const Json* apps = member(document, "apps");
    if (apps == nullptr || !apps->is_array()) return std::unexpected(std::string("no apps array"));

    AppsFeed feed;
    for (const Json& entry : *apps) {
        // The limit counts decoded apps, so rejected entries before it take no place.
        if (feed.apps.size() == max_apps) break;
        if (auto app = decode_feed_app(entry)) feed.apps.push_back(std::move(*app));
    }
    // Announcements are optional: a missing or mistyped member leaves the list empty and the apps
    // still load.
    if (const Json* announcements = member(document, "announcements");
        announcements != nullptr && announcements->is_array()) {
        for (const Json& entry : *announcements) {
            if (feed.announcements.size() == max_announcements) break;
            if (auto announcement = decode_feed_announcement(entry))
                feed.announcements.push_back(std::move(*announcement));
        }
    }
    return feed;
}

}  // namespace kuv::corvane
