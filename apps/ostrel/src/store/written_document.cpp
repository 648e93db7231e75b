#include "store/written_document.hpp"

#include <utility>

namespace ostrel::detail {

namespace {

struct WrittenDocument {
    kuv::persistence::ContentStamp stamp;
    Document document;
};

// Per thread, so no lock is needed; the stamp names the connection, so a
// copy kept for one connection never serves another.
thread_local std::optional<WrittenDocument> kept;

} // namespace

std::optional<Document> take_written_document(kuv::persistence::Driver& driver, std::string_view id) {
    std::optional<WrittenDocument> candidate = std::exchange(kept, std::nullopt);
    if (!candidate || candidate->document.id != id) return std::nullopt;
    if (driver.content_stamp() != candidate->stamp) return std::nullopt;
    return std::move(candidate->document);
}

void keep_written_document(kuv::persistence::Driver& driver, const Document& document) {
    kept.reset();
    if (!document.reads_back_from_json()) return;
    if (auto stamp = driver.content_stamp()) kept = WrittenDocument{*stamp, document};
}

} // namespace ostrel::detail
