/*
 * Wraps a piece builder so that each cell's content is mounted under a fresh owner, returned with
 * the content.
 */
#include <kuv/pieces/dynamic.hpp>

namespace kuv {

CellContentBuilder owned_builder(PieceBuilder builder) {
    return [builder = std::move(builder)](NodeId cell) {
        const Owner owner = create_owner();
        with_owner(owner, [&] { std::move(*builder()).mount(cell); });
        return CellContent{owner, nullptr};
    };
}

} // namespace kuv
