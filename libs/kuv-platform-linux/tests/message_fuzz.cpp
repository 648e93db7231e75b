// Feeds arbitrary bytes to the message parser: it must return a value or an
// error, never crash or hang, and whatever it accepts and can encode must
// parse back to a message with the same encoding (bytes, not values, are
// compared, so NaN doubles compare equal).
#include <kuv/platform-linux/message.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kuv::dbus;
    auto message = Message::parse({data, size});
    if (!message) return 0;
    auto bytes = message->encode();
    // The parser is more lenient than the encoder (it keeps messages that
    // lack required fields), so only encodable messages are compared.
    if (!bytes) return 0;
    auto again = Message::parse(*bytes);
    if (!again) std::abort();
    auto bytes_again = again->encode();
    if (!bytes_again || *bytes_again != *bytes) std::abort();
    return 0;
}
