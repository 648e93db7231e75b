// The number of items in each smart list, in sidebar order, as the scene's
// memo derives them. The last counts are kept: a change of one item moves
// only that item's contribution.
#pragma once

#include "navigation/listing.hpp"

#include <kuv/reactive/signal.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ostrel::detail {

class SmartListCounts {
public:
    SmartListCounts(kuv::Signal<SharedDocuments> documents, kuv::Signal<std::string> today,
                    std::shared_ptr<const Listing> listing);

    // Reads tracked, in this order: today, the documents.
    [[nodiscard]] std::vector<std::size_t> derive();

private:
    kuv::Signal<SharedDocuments> m_documents;
    kuv::Signal<std::string> m_today;
    std::shared_ptr<const Listing> m_listing;
    std::optional<std::string> m_date;
    std::uint64_t m_version = 0;
    std::vector<std::size_t> m_counts;
};

} // namespace ostrel::detail
