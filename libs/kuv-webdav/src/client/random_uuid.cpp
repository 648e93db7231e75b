/*
 * Makes a random version 4 UUID as lowercase text from the operating system's random source, and
 * throws `Panic` if that source fails.
 */
#include <kuv/webdav/random_uuid.hpp>

#include <kuv/base/panic.hpp>

#include <sys/random.h>

#include <array>
#include <cstdint>
#include <fmt/format.h>

namespace kuv::webdav {

std::string random_uuid() {
    std::array<std::uint8_t, 16> bytes{};
    std::size_t filled = 0;
    // `getrandom` may return fewer bytes than asked for, so the loop continues from where it
    // stopped. A call interrupted by a signal is simply repeated.
    while (filled < bytes.size()) {
        auto got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw Panic("the operating system's random source failed");
        }
        filled += static_cast<std::size_t>(got);
    }
    // The high half of byte 6 carries the version and the top two bits of byte 8 the variant: 0xFF
    // becomes 0x4F in the first and 0xBF in the second.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Hyphens before these bytes give groups of 8, 4, 4, 4 and 12 digits.
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += fmt::format("{:02x}", bytes[i]);
    }
    return text;
}

}  // namespace kuv::webdav
