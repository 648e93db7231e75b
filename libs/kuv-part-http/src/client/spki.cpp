// The public key of a DER certificate, found by walking just enough of its
// encoding: Certificate ::= SEQUENCE { TBSCertificate ::= SEQUENCE {
// [0] version OPTIONAL, serial, signature, issuer, validity, subject,
// SubjectPublicKeyInfo, ... }, ... }.
#include <kuv/part-http/decision.hpp>
#include <kuv/part-http/sha256.hpp>

namespace kuv::http {

namespace {

constexpr std::uint8_t sequence_tag = 0x30;
constexpr std::uint8_t version_tag = 0xA0;

struct Element {
    std::uint8_t tag = 0;
    std::span<const std::uint8_t> whole;    // tag, length and content
    std::span<const std::uint8_t> content;
};

// Reads the element at the front of `data`; none when it does not fit.
std::optional<Element> read_element(std::span<const std::uint8_t> data) {
    if (data.size() < 2) return std::nullopt;
    std::size_t header = 2;
    std::size_t length = data[1];
    if (length >= 0x80) {
        const std::size_t count = length - 0x80;
        if (count < 1 || count > 4 || data.size() < 2 + count) return std::nullopt;
        length = 0;
        for (std::size_t i = 0; i < count; ++i) length = (length << 8) | data[2 + i];
        header += count;
    }
    if (length > data.size() - header) return std::nullopt;
    return Element{data[0], data.first(header + length), data.subspan(header, length)};
}

}  // namespace

std::optional<std::array<std::uint8_t, 32>> spki_sha256(std::span<const std::uint8_t> certificate) {
    const auto outer = read_element(certificate);
    if (!outer || outer->tag != sequence_tag || outer->content.size() < 2) return std::nullopt;
    const auto tbs = read_element(outer->content);
    if (!tbs || tbs->tag != sequence_tag) return std::nullopt;
    auto rest = tbs->content;
    auto next = read_element(rest);
    if (next && next->tag == version_tag) {
        rest = rest.subspan(next->whole.size());
        next = read_element(rest);
    }
    for (int skipped = 0; skipped < 5; ++skipped) {
        if (!next) return std::nullopt;
        rest = rest.subspan(next->whole.size());
        next = read_element(rest);
    }
    if (!next || next->tag != sequence_tag) return std::nullopt;
    return Sha256::digest(next->whole);
}

}  // namespace kuv::http
