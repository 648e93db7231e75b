/*
 * Checks styled runs over a UTF-8 text and turns them into Pango markup. Run offsets are bytes.
 * validate reports the first broken rule as a message, while to_markup skips a run that does not
 * fit and still writes its text. For each run append_run nests link, span and simple tags around
 * the escaped text, and needs_span decides whether the span is there at all. Output is appended to
 * one string throughout.
 */
#include <kuv/spec/text_run.hpp>

#include <kuv/base/utf8.hpp>
#include <kuv/base/utf8_lossy.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <fmt/format.h>
#include <limits>

namespace kuv {

namespace {

// The offset must be below text.size(). In "é", bytes C3 A9, only A9 has the top bits 10.
bool is_continuation_byte(std::string_view text, std::uint64_t offset) {
    return (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80;
}

// A boundary is any offset within the text that is not on a continuation byte.
bool is_boundary(std::string_view text, std::uint64_t offset) {
    // Offset 0 passes even in an empty text, which has no byte to look at.
    if (offset == 0 || offset == text.size()) return true;
    return offset < text.size() && !is_continuation_byte(text, offset);
}

std::string range_text(const TextRun& run) { return fmt::format("{}..{}", run.start, run.end); }

// The order test comes first, so append_run can subtract start from end without wrapping.
bool fits(std::string_view text, const TextRun& run) {
    return run.start <= run.end && run.end <= text.size() && is_boundary(text, run.start) && is_boundary(text, run.end);
}

// Works bytewise, since the bytes of a multi-byte character are all above ASCII and match no case.
// Each input byte is seen once, so the "&" of an added entity is not escaped again.
void append_escaped_valid(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
        case '"': out += "&quot;"; break;
        case '&': out += "&amp;"; break;
        case '\'': out += "&#39;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
}

// Truncates: 0.5 gives 127, written as 7f. NaN is handled first because converting it to an
// integer is undefined.
std::uint8_t channel_byte(double channel) {
    if (std::isnan(channel)) return 0;
    return static_cast<std::uint8_t>(std::clamp(channel, 0.0, 1.0) * 255.0);
}

void append_color(std::string& out, const Color& color) {
    const Rgba rgba = color.resolve();
    fmt::format_to(std::back_inserter(out), "#{:02x}{:02x}{:02x}", channel_byte(rgba.red), channel_byte(rgba.green),
                   channel_byte(rgba.blue));
}

// Pango reads the size as a non-negative int in 1024ths of a point; a larger
// number would make the whole markup unreadable.
long long pango_size_units(const TextRun& run, double base_size) {
    const double points = run.font.is_named_style() ? base_size : run.font.points;
    double size = run.size_scale * points;
    // Written as a negation so that NaN also becomes 1 point.
    if (!(size >= 1.0)) size = 1.0;
    const double units = std::round(size * 1024.0);
    constexpr double max_units = std::numeric_limits<int>::max();
    // Limited before the conversion, so an infinite size gives the maximum. A scale of 1.5 on 12
    // points gives 18 * 1024 = 18432.
    return static_cast<long long>(std::min(units, max_units));
}

bool has_features(const TextRun& run) { return run.tabular_figures || run.small_caps || run.oldstyle_figures; }

// Such an underline is written as a u tag by append_run; one with a color or another style becomes
// span attributes instead. The two paths exclude each other, so it is not written twice.
bool plain_underline(const TextRun& run) {
    return run.underline && !run.underline->color && run.underline_style == 0;
}

bool plain_strikethrough(const TextRun& run) {
    return run.strikethrough && !run.strikethrough->color && run.strikethrough_style == 0;
}

// An unknown style falls back to "single".
std::string_view underline_value(std::uint8_t style) {
    constexpr std::array<std::string_view, 4> values{"single", "double", "single", "error"};
    return style < values.size() ? values[style] : "single";
}

// Called only when needs_span is true. An attribute added here also needs its condition there, or
// it is lost on runs that have nothing else to put in a span.
void append_span_open(std::string& out, const TextRun& run, double base_size) {
    out += "<span";
    if (run.foreground) {
        out += " foreground=\"";
        append_color(out, *run.foreground);
        out += '"';
    }
    if (run.background) {
        out += " background=\"";
        append_color(out, *run.background);
        out += '"';
    }
    if (run.monospace) out += " font_family=\"monospace\"";
    if (run.size_scale != 1.0) fmt::format_to(std::back_inserter(out), " size=\"{}\"", pango_size_units(run, base_size));
    // The join puts " 1, " between tags and the format adds the last " 1": "tnum" and "smcp" give
    // "tnum 1, smcp 1".
    if (has_features(run)) fmt::format_to(std::back_inserter(out), " font_features=\"{} 1\"", fmt::join(font_feature_tags(run), " 1, "));
    if (run.underline && !plain_underline(run)) {
        fmt::format_to(std::back_inserter(out), " underline=\"{}\"", underline_value(run.underline_style));
        if (run.underline->color) {
            out += " underline_color=\"";
            append_color(out, *run.underline->color);
            out += '"';
        }
    }
    if (run.strikethrough && !plain_strikethrough(run)) {
        out += " strikethrough=\"true\"";
        if (run.strikethrough->color) {
            out += " strikethrough_color=\"";
            append_color(out, *run.strikethrough->color);
            out += '"';
        }
    }
    out += '>';
}

// Tags close in the reverse of the order they open; the markup is unreadable if the two halves get
// out of step.
void append_run(std::string& out, std::string_view text, const TextRun& run, double base_size) {
    if (run.link) {
        out += "<a href=\"";
        escape_markup(out, *run.link);
        out += "\">";
    }
    const bool span = run.needs_span();
    if (span) append_span_open(out, run, base_size);
    // Steps from 5, "Semibold", upward are bold, and lighter ones get no tag. The unset marker is
    // excluded by name so its number cannot count as heavy.
    const bool bold = run.weight != weight_step_unset && run.weight >= 5;
    if (bold) out += "<b>";
    if (run.italic) out += "<i>";
    if (plain_underline(run)) out += "<u>";
    if (plain_strikethrough(run)) out += "<s>";
    escape_markup(out, text.substr(run.start, run.end - run.start));
    if (plain_strikethrough(run)) out += "</s>";
    if (plain_underline(run)) out += "</u>";
    if (run.italic) out += "</i>";
    if (bold) out += "</b>";
    if (span) out += "</span>";
    if (run.link) out += "</a>";
}

} // namespace

bool TextRun::needs_span() const {
    return foreground || background || size_scale != 1.0 || tabular_figures || small_caps || oldstyle_figures ||
           (underline && (underline->color || underline_style != 0)) || (strikethrough && strikethrough->color) ||
           (strikethrough && strikethrough_style != 0) || monospace;
}

// Returns nullopt when all runs are in order. Empty runs pass, and so do runs that touch, such as
// 0..3 and 3..5.
std::optional<std::string> TextRuns::validate(std::string_view text, std::span<const TextRun> runs) {
    std::uint64_t previous_end = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const TextRun& run = runs[i];
        if (run.start < previous_end)
            return fmt::format("run {} starts at {} but the previous run ends at {} — runs must be ascending and non-overlapping",
                               i, run.start, previous_end);
        if (run.end > text.size()) return fmt::format("run {} ends at {} but the text is {} bytes", i, run.end, text.size());
        if (run.start > run.end) return fmt::format("run {} has an inverted range {}", i, range_text(run));
        if (!is_boundary(text, run.start) || !is_boundary(text, run.end))
            return fmt::format("run {} range {} splits a multi-byte character", i, range_text(run));
        previous_end = run.end;
    }
    return std::nullopt;
}

// Runs must be in the order validate asks for, because cursor remembers only the last end. For
// "abc" with a bold run 1..2, "a" is written as a gap, "b" inside b tags and "c" as the tail.
std::string TextRuns::to_markup(std::string_view text, std::span<const TextRun> runs, double base_size) {
    std::string out;
    out.reserve(text.size() + 24 * runs.size());
    std::uint64_t cursor = 0;
    for (const TextRun& run : runs) {
        // The cursor stays put, so the skipped run's text comes out unstyled with the next gap or
        // the tail.
        if (!fits(text, run)) continue;
        // The first test also keeps the unsigned subtraction from wrapping.
        if (run.start > cursor && is_boundary(text, cursor)) escape_markup(out, text.substr(cursor, run.start - cursor));
        append_run(out, text, run, base_size);
        cursor = run.end;
    }
    if (is_boundary(text, cursor)) escape_markup(out, text.substr(cursor));
    return out;
}

// Quotes are escaped too, as link targets pass through here into an attribute. Text that is not
// valid UTF-8 is converted first, since Pango rejects such markup.
void escape_markup(std::string& out, std::string_view text) {
    if (utf8::is_valid(text)) {
        append_escaped_valid(out, text);
    } else {
        append_escaped_valid(out, utf8::lossy(text));
    }
}

} // namespace kuv
