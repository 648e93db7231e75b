// Entity tags as the server sent them, and the preconditions built from them.
//
//   auto tag = EntityTag::parse("\"abc\"");               // strong
//   auto headers = Precondition::if_match(*tag).headers();  // ("If-Match", "\"abc\"")
#pragma once

#include <kuv/part-http/headers.hpp>
#include <kuv/webdav/dav_error.hpp>

#include <expected>
#include <string>
#include <string_view>
#include <variant>

namespace kuv::webdav {

class EntityTag final {
public:
    // An optional "W/" and a quoted opaque tag; `InvalidEntityTag` otherwise.
    static std::expected<EntityTag, DavError> parse(std::string_view text);

    // The text exactly as parsed, prefix and quotes included.
    const std::string& text() const noexcept { return m_text; }
    bool is_weak() const noexcept { return m_text.starts_with("W/"); }

    bool operator==(const EntityTag&) const = default;

private:
    explicit EntityTag(std::string text) : m_text(std::move(text)) {}
    std::string m_text;
};

// The condition of a PUT or DELETE.
class Precondition final {
public:
    static Precondition none() { return Precondition(std::monostate{}); }
    // The target must not exist yet: "If-None-Match: *".
    static Precondition if_absent() { return Precondition(Absent{}); }
    // The target must carry this (strong) tag: "If-Match".
    static Precondition if_match(EntityTag tag) { return Precondition(std::move(tag)); }

    // The request headers; a weak tag is refused with `InvalidEntityTag`.
    std::expected<http::Headers, DavError> headers() const;

private:
    struct Absent {};
    using Value = std::variant<std::monostate, Absent, EntityTag>;
    explicit Precondition(Value value) : m_value(std::move(value)) {}
    Value m_value;
};

}  // namespace kuv::webdav
