// The page of the "servers" destination: a form that connects a WebDAV
// server, the connected servers with their Disconnect buttons, Sync now and
// the status line of the last sync or connection.
//
//   mount_piece(ostrel::servers_page(scene), column);
//
// The app password typed into the form is held as a `Secret` from the first
// key on; the field is cleared as soon as the connection test starts.
#pragma once

#include <ostrel/scene/scene.hpp>

#include <kuv/core/piece.hpp>

namespace ostrel {

[[nodiscard]] kuv::AnyPieceBox servers_page(const Scene& scene);

} // namespace ostrel
