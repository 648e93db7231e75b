/*
 * Gives the step functions their common answers and texts. A check collects unread names and
 * differences in CheckFindings, whose answer becomes either a success carrying the unread names or
 * one joined error. Expected texts come from a literal or a catalog message, and numbers and
 * optional texts are written out for messages.
 */
#include "elements.hpp"
#include "steps.hpp"

#include <kuv/core/tree_ops.hpp>
#include <kuv/localization-ui/localized_text.hpp>
#include <kuv/script-protocol/json_text.hpp>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kuv::script::detail {

std::optional<Response> if_present_answer(std::string_view id, bool if_present) {
    if (!if_present) return std::nullopt;
    // A failure to settle is answered before the lookup, so a node that a running transition may
    // still add or remove is not judged too early.
    if (auto busy = settled(); !busy) return std::move(busy.error());
    if (!tree::find_by_element_id(id)) return Response::success();
    return std::nullopt;
}

Response success_with_unread(const std::vector<std::string>& unread) {
    Response answer = Response::success();
    if (!unread.empty()) answer.data = Json{{"unread", unread}};
    return answer;
}

void CheckFindings::unread(std::string_view name) {
    if (std::ranges::find(m_unread, name) == m_unread.end()) m_unread.emplace_back(name);
}

Response CheckFindings::answer(std::string_view id, bool retryable) const {
    // One difference is enough for an error, and the unread names are then left out of the answer.
    if (m_mismatches.empty()) return success_with_unread(m_unread);
    return Response::error(fmt::format("{}: {}", script::quoted(id), fmt::join(m_mismatches, "; ")), retryable);
}

std::string localize_with_args(std::string_view key, const std::optional<Arguments>& args) {
    localization::LocalizedText message{std::string(key)};
    if (args) {
        for (const auto& [name, value] : *args) {
            if (value.is_number())
                message = std::move(message).arg(name, value.get<double>());
            else if (value.is_string())
                message = std::move(message).arg(name, value.get<std::string>());
            else
                message = std::move(message).arg(name, to_json_text(value));
        }
    }
    return message.resolve();
}

std::string referenced_text(const std::optional<std::string>& text, const std::optional<std::string>& key,
                            const std::optional<Arguments>& args) {
    if (key) return localize_with_args(*key, args);
    return text.value_or("");
}

std::string optional_text(const std::optional<std::string>& text) {
    return text ? fmt::format("Some({})", script::quoted(*text)) : "None";
}

std::string decimal_text(double value) {
    if (!std::isfinite(value)) return fmt::format("{}", value);
    // Tries 0 places, then 1, and so on until the text parses back to the same double: 0.25 gives
    // "0", then "0.2", then "0.25" and stops. A value that no text of up to 39 places matches gets
    // the fixed six-place form below.
    for (int places = 0; places < 40; ++places) {
        std::string text = fmt::format("{:.{}f}", value, places);
        double back = 0;
        std::from_chars(text.data(), text.data() + text.size(), back);
        if (back == value) return text;
    }
    return fmt::format("{:f}", value);
}

std::string strip_isolates(std::string_view text) {
    // U+2068 and U+2069 in UTF-8: E2 81 A8 and E2 81 A9.
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        // compare clips at the end of the text, and the size test guards the third byte, so a
        // sequence cut short is copied as it is.
        if (text.compare(at, 2, "\xE2\x81") == 0 && at + 2 < text.size() &&
            (text[at + 2] == '\xA8' || text[at + 2] == '\xA9')) {
            // Two bytes here and one from the loop's own step pass over the three-byte mark.
            at += 2;
            continue;
        }
        out.push_back(text[at]);
    }
    return out;
}

}  // namespace kuv::script::detail
