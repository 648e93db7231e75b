// One driver connection of the automation server: lines in, whole lines out
// under one lock (the memory sampler writes on it too).
#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace kuv::script::detail {

// A request line passing this closes the connection: nothing legitimate is
// that long, and an endless line would otherwise grow without bound.
inline constexpr std::size_t max_line_bytes = 1024 * 1024;

class Connection final {
public:
    explicit Connection(int fd);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The next line without its line feed; none at the end of input, on a
    // read error, on bytes that are not UTF-8 and on a line past the limit.
    std::optional<std::string> read_line();

    // Writes the whole text under the writer lock; false when it failed.
    bool write_all(std::string_view text);

private:
    int m_fd;
    std::string m_buffer;
    bool m_ended = false;
    std::mutex m_write;
};

// Byte-for-byte equality whose time does not depend on where the texts differ.
bool same_token(std::string_view a, std::string_view b);

}  // namespace kuv::script::detail
