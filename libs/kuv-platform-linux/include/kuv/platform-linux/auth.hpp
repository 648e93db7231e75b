// The line-based SASL exchange that opens a D-Bus connection.
#pragma once

#include <kuv/platform-linux/error.hpp>

#include <string>

namespace kuv::dbus {

// One reply line without its CR LF. Fails with Auth for a line that is not
// UTF-8 or longer than 1023 bytes, Closed when the peer hung up, Socket on
// a read error (the receive timeout included).
Result<std::string> read_auth_line(int fd);

} // namespace kuv::dbus
