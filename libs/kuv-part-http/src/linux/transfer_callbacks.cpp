/*
 * Carries a transfer's bytes between libcurl and its event sink or request body. Header lines
 * collect in the `TransferState` until a blank line ends the final head, which is delivered once;
 * body chunks follow as long as there is credit. In the other direction, the read and seek
 * callbacks feed the upload from the body source, and the progress callback reports how far it
 * got.
 */
#include "transfer_callbacks.hpp"

#include "response_head.hpp"
#include "transfer_state.hpp"

#include <kuv/base/utf8_lossy.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace kuv::http {

namespace {

std::string effective_url(const TransferState& state) {
    const char* url = nullptr;
    if (state.library.easy_getinfo(state.easy, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url)
        return kuv::utf8::lossy(url);
    return state.url;
}

void deliver_head(TransferState& state) {
    // Worked out first, because the next statement moves the headers away.
    auto length = announced_length(state.headers);
    state.deliver(event::Head{state.status, std::exchange(state.headers, {}), effective_url(state), length});
}

// A WebSocket's upgrade answer makes no head; it names the subprotocol.
void record_subprotocol(TransferState& state) {
    auto subprotocol = header_value(state.headers, "sec-websocket-protocol");
    if (subprotocol && !subprotocol->empty()) state.websocket->subprotocol = std::move(subprotocol);
}

std::size_t read_file(int descriptor, char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t count = ::read(descriptor, buffer, size);
        if (count >= 0) return static_cast<std::size_t>(count);
        // A read interrupted by a signal is tried again; other errors abort the transfer. A count
        // of 0 is the end of the file and ends the body.
        if (errno != EINTR) return CURL_READFUNC_ABORT;
    }
}

std::size_t read_body(BodySource& source, char* buffer, std::size_t size) {
    if (auto* shared = std::get_if<body_source::Shared>(&source)) {
        // Cannot wrap: reads stop at the size and `seek_callback` refuses offsets beyond it. With
        // 10 bytes, offset 8 and room for 64, this call gives 2 and the next gives 0, which ends
        // the body.
        const std::size_t count = std::min(size, shared->bytes->size() - shared->offset);
        std::memcpy(buffer, shared->bytes->data() + shared->offset, count);
        shared->offset += count;
        return count;
    }
    if (const auto* file = std::get_if<body_source::File>(&source)) return read_file(file->descriptor, buffer, size);
    if (auto* reader = std::get_if<body_source::Reader>(&source)) {
        // An exception that got past this point would reach the noexcept `read_callback` and end
        // the process.
        try {
            return reader->reader->read({reinterpret_cast<std::uint8_t*>(buffer), size});
        } catch (...) {
            return CURL_READFUNC_ABORT;
        }
    }
    return 0;
}

}  // namespace

std::size_t header_callback(char* line, std::size_t size, std::size_t count, void* user) noexcept {
    auto& state = *static_cast<TransferState*>(user);
    const std::size_t length = size * count;
    // Read in place: only a header's name and value become text of their own.
    std::string_view text(line, length);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);

    // Each status line starts a new head, so the headers of an interim answer do not mix with
    // those of the final one.
    if (const auto status = status_of_line(text)) {
        state.status = *status;
        state.headers.clear();
    } else if (text.empty()) {
        // Answers below 200 are interim, except 101, which completes an upgrade. The lines of a
        // 100 and then a 200 thus give one head, with status 200.
        if (!state.head_delivered && (state.status >= 200 || state.status == 101)) {
            state.head_delivered = true;
            if (state.websocket) {
                record_subprotocol(state);
            } else {
                deliver_head(state);
            }
        }
    } else if (!state.head_delivered) {
        // Lines that come after the delivered head, such as the trailers of a chunked body, are
        // dropped.
        if (auto header = header_of_line(text)) state.headers.push_back(std::move(*header));
    }
    // libcurl takes a different count as a failure, so ignored lines are reported as consumed too.
    return length;
}

std::size_t write_callback(char* data, std::size_t size, std::size_t count, void* user) noexcept {
    auto& state = *static_cast<TransferState*>(user);
    // Must come before anything is delivered: after a pause libcurl hands over the same data
    // again, and a chunk already passed on would arrive twice.
    if (!state.credit->take_or_stall()) {
        state.paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
    state.deliver(event::Chunk{Bytes(bytes, bytes + size * count)});
    return size * count;
}

std::size_t read_callback(char* buffer, std::size_t size, std::size_t count, void* user) noexcept {
    return read_body(static_cast<TransferState*>(user)->body, buffer, size * count);
}

// libcurl rewinds a body to send it again, as when a reused connection
// turns out closed; only bytes held in memory can be sent again.
int seek_callback(void* user, curl_off_t offset, int origin) noexcept {
    auto* shared = std::get_if<body_source::Shared>(&static_cast<TransferState*>(user)->body);
    // An offset equal to the size is allowed; the next read then ends the body.
    if (!shared || origin != SEEK_SET || offset < 0 || static_cast<std::uint64_t>(offset) > shared->bytes->size())
        return CURL_SEEKFUNC_CANTSEEK;
    shared->offset = static_cast<std::size_t>(offset);
    return CURL_SEEKFUNC_OK;
}

int progress_callback(void* user, curl_off_t, curl_off_t, curl_off_t upload_total, curl_off_t upload_now) noexcept {
    auto& state = *static_cast<TransferState*>(user);
    // Only a new maximum is reported, as libcurl repeats its numbers and a body sent again counts
    // from 0. With the maximum at 4096, calls with 4096 and 1000 stay silent and 8192 makes an
    // event.
    if (upload_now >= 0 && static_cast<std::uint64_t>(upload_now) > state.highest_upload) {
        state.highest_upload = static_cast<std::uint64_t>(upload_now);
        std::optional<std::uint64_t> total;
        // libcurl gives 0 for a total it does not know, which is passed on as no total.
        if (upload_total > 0) total = static_cast<std::uint64_t>(upload_total);
        state.deliver(event::UploadProgress{state.highest_upload, total});
    }
    // Another value would abort the transfer.
    return 0;
}

}  // namespace kuv::http
