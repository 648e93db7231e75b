// Public suffix lookup: how many bytes at the end of a host name form its
// public suffix under the Public Suffix List (ICANN and private rules alike).
//
// The list is compiled in as generated branching code: a lookup reads labels
// from the right, allocates nothing, keeps no state and cannot fail.
//
//   kuv::psl::LabelCursor cursor(host);
//   std::size_t suffix = kuv::psl::public_suffix_len(cursor);
//
// Bytes are compared exactly: callers lower-case ASCII letters first and
// strip a trailing dot (`is_public_suffix` does both for a cookie Domain).
//
// Matchers answer the length only: no caller needs to know whether the rule
// was an ICANN or a private one. Internationalised rules are compiled in both
// their UTF-8 and their "xn--" form, and a name is matched in the form it
// arrives in; the two forms never mix. libpsl answers some names otherwise (it
// takes a wildcard rule's node for a rule of its own, and keeps the dot in
// front of an empty label); these matchers follow the list's own algorithm, and
// the differential test names the cases where the two part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace kuv::psl {

// The unread front part of a host name. Labels are taken from its right end;
// "." is the only separator and an empty label is a label like any other.
struct LabelCursor {
    const char* data = nullptr;
    std::uint64_t remaining = 0;  // bytes at the front no label step has taken
    bool done = false;            // the leftmost label has been taken

    LabelCursor() = default;
    explicit LabelCursor(std::string_view host) noexcept : data(host.data()), remaining(host.size()) {}

    // Takes the next label from the right; none once the leftmost label is taken.
    std::optional<std::string_view> next_label() noexcept {
        if (done) return std::nullopt;
        const auto* dot = remaining == 0 ? nullptr : static_cast<const char*>(memrchr(data, '.', remaining));
        if (dot == nullptr) {
            done = true;
            return std::string_view(data, remaining);
        }
        const auto index = static_cast<std::uint64_t>(dot - data);
        const std::string_view label(dot + 1, remaining - index - 1);
        remaining = index;
        return label;
    }
};

// Length in bytes of the public suffix of the host under the cursor; 0 when the
// cursor is done or the top label is empty. Advances the cursor.
std::size_t public_suffix_len(LabelCursor& cursor) noexcept;

inline std::size_t public_suffix_len(std::string_view host) noexcept {
    LabelCursor cursor(host);
    return public_suffix_len(cursor);
}

// True when a cookie Domain names a public suffix in full. ASCII letters are
// compared without case and one trailing dot is ignored, so "CO.UK." counts.
bool is_public_suffix(std::string_view domain);

}  // namespace kuv::psl
