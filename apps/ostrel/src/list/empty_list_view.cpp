// What the item list shows without rows: the destination's symbol, why the
// list is empty and, where capture makes sense, how to fill it.
#include "list/list_pieces.hpp"

#include <ostrel/navigation/destination.hpp>
#include <ostrel/navigation/destinations.hpp>
#include <ostrel/views/item_list.hpp>

#include <kuv/pieces/container.hpp>
#include <kuv/pieces/dynamic.hpp>
#include <kuv/pieces/group.hpp>
#include <kuv/pieces/image.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/modifiers.hpp>

namespace ostrel::list {

namespace {

kuv::AnyPieceBox why_empty(const Scene& scene) {
    const auto destination = scene.destination;
    const auto search = scene.search;
    auto symbol = kuv::SymbolImage([destination] {
                      return std::string(smart_list_style(destination.get().text()).icon);
                  }).tint(kuv::Color::literal(empty_symbol_tint))
                  | kuv::frame(38, 38);
    auto hint_shown = [destination, search] {
        return search.get().empty() && destination.get().takes_captures();
    };
    return kuv::erase(
        kuv::column(kuv::group(std::move(symbol),
                               kuv::label([destination, search] { return empty_list_text(destination.get(), search.get()); }),
                               kuv::dynamic(hint_shown,
                                            [destination] {
                                                return kuv::erase(
                                                    kuv::label([destination] { return empty_list_hint(destination.get()); })
                                                        .dim());
                                            })),
                    12.0, kuv::CrossAlignment::Centre)
        | kuv::padding(16.0) | kuv::align(kuv::Alignment::Centre) | kuv::fill(kuv::FillAxis::Both));
}

} // namespace

// While the stored items are still being read, the list is not empty yet:
// it shows nothing rather than call itself clear.
kuv::AnyPieceBox empty_list_view(const Scene& scene) {
    const auto loading = scene.loading;
    return kuv::erase(kuv::dynamic([loading] { return !loading.get(); }, [scene] { return why_empty(scene); })
                      | kuv::fill(kuv::FillAxis::Both));
}

} // namespace ostrel::list
