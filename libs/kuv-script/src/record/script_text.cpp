// The texts the recorder writes: the script with label comments, and the
// action log's lines.
#include "recorder.hpp"

#include <kuv/base/utf8.hpp>
#include <kuv/script-protocol/format.hpp>
#include <kuv/script-protocol/json_text.hpp>

#include <fmt/format.h>

#include <charconv>

namespace kuv::script::record {
namespace {

// The characters Unicode counts as white space. Line breaks are among them, so a label passed
// through one_line cannot break out of its comment or log line.
bool is_white(char32_t c) {
    return c == U' ' || (c >= U'\t' && c <= U'\r') || c == U'\u0085' || c == U'\u00a0' || c == U'\u1680' ||
           (c >= U'\u2000' && c <= U'\u200a') || c == U'\u2028' || c == U'\u2029' || c == U'\u202f' ||
           c == U'\u205f' || c == U'\u3000';
}

// Every run of white space one blank, trimmed; double quotes dropped when asked.
std::string one_line(std::string_view label, bool drop_quotes) {
    std::string out;
    bool pending_blank = false;
    for (std::size_t at = 0; at < label.size();) {
        // A byte that does not decode is skipped alone, and decoding starts again at the next one.
        const auto decoded = utf8::decode(label, at);
        if (!decoded) {
            ++at;
            continue;
        }
        const std::string_view bytes = label.substr(at, decoded->length);
        at += decoded->length;
        if (is_white(decoded->code_point)) {
            // The blank is only noted here and written before the next kept character. Leading and
            // trailing white space thus vanishes, and a dropped quote between two blanks leaves
            // one: a " b becomes a b.
            pending_blank = !out.empty();
            continue;
        }
        if (drop_quotes && decoded->code_point == U'"') continue;
        if (pending_blank) out += ' ';
        pending_blank = false;
        out += bytes;
    }
    return out;
}

// The key text of the line that carries a step's comment; none: no comment.
std::optional<std::string_view> comment_key(const Step& step) {
    // A set_value step is not listed, so its label shows up in the action log but not in the
    // script.
    if (step.get_if<op::Tap>() || step.get_if<op::Input>() || step.get_if<op::Activate>() || step.get_if<op::Select>())
        return "id:";
    if (step.get_if<op::Navigate>()) return "route:";
    return std::nullopt;
}

// Fixed notation keeps exponents out of the log: 1e21 is written as 1 and 21 zeros. The buffer has
// room for the longest double in this form, a little over 300 characters, so the result needs no
// error check.
std::string plain_number(double value) {
    std::array<char, 400> text{};
    const auto written = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    return std::string(text.data(), written.ptr);
}

}  // namespace

// Adds the labels to the finished document line by line. Steps and labels are matched by counting
// the lines that start with "- " at the left edge, so the document must have one such line per
// step, in the same order. Missing labels at the end just leave steps without a comment.
std::string write_script(std::span<const Step> steps, std::span<const std::optional<std::string>> labels) {
    const std::string document = format::write_document(steps);
    std::string out;
    // -1 until the first entry, so lines ahead of it get no comment.
    std::ptrdiff_t entry = -1;
    bool commented = false;
    for (std::size_t start = 0; start < document.size();) {
        std::size_t end = document.find('\n', start);
        if (end == std::string::npos) end = document.size();
        std::string_view line(document.data() + start, end - start);
        // For a last line without a line feed this passes the end of the document and stops the
        // loop.
        start = end + 1;
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.starts_with("- ")) {
            ++entry;
            commented = false;
        }
        out += line;
        // Only the first matching line of an entry is commented. For a tap labelled Save, the line
        // "id: save" becomes: id: save # "Save"
        if (!commented && entry >= 0 && std::size_t(entry) < steps.size() && std::size_t(entry) < labels.size() &&
            labels[std::size_t(entry)]) {
            const auto key = comment_key(steps[std::size_t(entry)]);
            const std::size_t first = line.find_first_not_of(" \t");
            if (key && first != std::string_view::npos && line.substr(first).starts_with(*key)) {
                // Quotes inside the label are dropped because the comment itself wraps it in
                // quotes.
                out += fmt::format(" # \"{}\"", one_line(*labels[std::size_t(entry)], true));
                commented = true;
            }
        }
        out += '\n';
    }
    return out;
}

// The prefix tells whether the step is also being recorded. A step of a kind not listed here
// yields the prefix and label alone, and an empty route is shown as "/".
std::string log_line(const Step& step, const std::optional<std::string>& label, bool recording) {
    std::string line = recording ? "kuv record ▸ " : "kuvscript ▸ ";
    if (const auto* tap = step.get_if<op::Tap>()) line += fmt::format("tap {}", tap->id);
    else if (const auto* input = step.get_if<op::Input>())
        line += fmt::format("input {} = {}", input->id, script::quoted(input->text.value_or(""), script::NulEscape::Zero));
    else if (const auto* value = step.get_if<op::SetValue>())
        line += fmt::format("set_value {} = {}", value->id, plain_number(value->value));
    else if (const auto* activate = step.get_if<op::Activate>())
        line += fmt::format("activate {} = {}", activate->id, activate->index);
    else if (const auto* select = step.get_if<op::Select>())
        line += fmt::format("select {} = {}", select->id, select->index);
    else if (const auto* navigate = step.get_if<op::Navigate>())
        line += fmt::format("navigate → {}", navigate->value.empty() ? "/" : navigate->value);
    // Unlike in the script, quotes inside the label are kept.
    if (label) line += fmt::format("  \"{}\"", one_line(*label, false));
    return line;
}

}  // namespace kuv::script::record
