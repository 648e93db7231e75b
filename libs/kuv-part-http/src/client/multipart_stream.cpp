/*
 * Builds a form upload as a chain of small readers whose total length is added up while the chain
 * is put together. open_multipart checks each part's texts, formats its header, opens its content
 * and appends header, content and line break in wire order. No content is read from a part file
 * until the transport pulls on the chain, but each file is open by the time open_multipart
 * returns. The boundary helpers serve the code that settles a boundary before the body is opened.
 */
#include "multipart_stream.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kuv::http {

namespace {

class BytesReader final : public ByteSource {
public:
    explicit BytesReader(Bytes bytes) : m_bytes(std::move(bytes)) {}
    std::size_t read(std::span<std::uint8_t> buffer) override {
        // Clamped to what is left, so once m_offset reaches the end each further call returns 0,
        // which ChainReader takes as the end.
        const std::size_t count = std::min(buffer.size(), m_bytes.size() - m_offset);
        std::memcpy(buffer.data(), m_bytes.data() + m_offset, count);
        m_offset += count;
        return count;
    }

private:
    Bytes m_bytes;
    std::size_t m_offset = 0;
};

// Owns the open file; a failed read throws, which aborts the upload.
class FileReader final : public ByteSource {
public:
    explicit FileReader(int descriptor) : m_descriptor(descriptor) {}
    ~FileReader() override { ::close(m_descriptor); }
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    std::size_t read(std::span<std::uint8_t> buffer) override {
        // A signal may interrupt the read before any byte arrives (EINTR); the loop then retries
        // instead of failing the upload. A short count is returned as it is, and 0 means the end
        // of the file.
        for (;;) {
            const ssize_t count = ::read(m_descriptor, buffer.data(), buffer.size());
            if (count >= 0) return static_cast<std::size_t>(count);
            if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "reading a form file");
        }
    }

private:
    int m_descriptor;
};

// Reads its readers one after the other, dropping each at its end.
class ChainReader final : public ByteSource {
public:
    void append(std::unique_ptr<ByteSource> reader) { m_readers.push_back(std::move(reader)); }
    std::size_t read(std::span<std::uint8_t> buffer) override {
        while (!m_readers.empty()) {
            // A short read is passed on at once rather than topped up from the next reader; only a
            // count of 0 moves on, so empty contents are skipped without ending the stream.
            if (const std::size_t count = m_readers.front()->read(buffer)) return count;
            m_readers.pop_front();
        }
        return 0;
    }

private:
    std::deque<std::unique_ptr<ByteSource>> m_readers;
};

Bytes as_bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Name and filename are escaped because they stand between quotes: a"b is written as a\"b. The
// content type goes in as it is, so open_multipart must have refused line breaks in all three
// beforehand. The blank line at the end separates header from content.
std::string part_header(std::string_view boundary, const body::FormPart& part) {
    std::string header = fmt::format("--{}\r\nContent-Disposition: form-data; name=\"{}\"", boundary,
                                     escape_form_value(part.name));
    if (part.filename) header += fmt::format("; filename=\"{}\"", escape_form_value(*part.filename));
    header += "\r\n";
    if (part.content_type) header += fmt::format("Content-Type: {}\r\n", *part.content_type);
    header += "\r\n";
    return header;
}

struct OpenedContent {
    std::unique_ptr<ByteSource> reader;
    std::uint64_t length = 0;
};

std::expected<OpenedContent, Error> open_content(const body::FormPart& part) {
    if (const auto* bytes = std::get_if<Bytes>(&part.content))
        return OpenedContent{std::make_unique<BytesReader>(*bytes), bytes->size()};
    const auto& path = std::get<std::filesystem::path>(part.content);
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return std::unexpected(error::Io{std::generic_category().message(errno)});
    // The reader takes over the descriptor before fstat runs, so the early return below closes it
    // too.
    auto reader = std::make_unique<FileReader>(descriptor);
    struct stat info {};
    if (::fstat(descriptor, &info) != 0) return std::unexpected(error::Io{std::generic_category().message(errno)});
    // The length is the file's size at opening time; it goes into the total that open_multipart
    // announces.
    return OpenedContent{std::move(reader), static_cast<std::uint64_t>(info.st_size)};
}

}  // namespace

bool breaks_a_line(std::string_view text) {
    // The explicit length of 3 keeps the NUL in the search set; built from the literal alone, the
    // view would stop before it.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

std::string escape_form_value(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        if (c == '\\' || c == '"') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

bool is_valid_boundary(std::string_view boundary) {
    static constexpr std::string_view punctuation = "'()+_,-./:=? ";
    const auto allowed = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               punctuation.find(c) != std::string_view::npos;
    };
    return !boundary.empty() && boundary.size() <= 70 && !boundary.ends_with(' ') &&
           std::ranges::all_of(boundary, allowed);
}

// Four random values of eight hex digits after the nine-character prefix give 41 characters,
// within the limit of 70 and free of characters that boundary_parameter would have to quote.
std::string make_boundary() {
    std::random_device random;
    std::string boundary = "kuv-form-";
    for (int i = 0; i < 4; ++i) fmt::format_to(std::back_inserter(boundary), "{:08x}", random());
    return boundary;
}

std::string boundary_parameter(std::string_view boundary) {
    // These are the characters of the boundary alphabet that a token may not hold: "a:b" comes out
    // quoted, "a-b" bare. Nothing is escaped, since a valid boundary holds neither quote nor
    // backslash.
    const bool token = boundary.find_first_of("(),/:=? ") == std::string_view::npos;
    return token ? std::string(boundary) : fmt::format("\"{}\"", boundary);
}

std::expected<MultipartStream, Error> open_multipart(const body::Multipart& body) {
    auto chain = std::make_unique<ChainReader>();
    std::uint64_t length = 0;
    for (const auto& part : body.parts) {
        // This check has to come before part_header, which writes these texts into header lines.
        if (breaks_a_line(part.name) || breaks_a_line(part.filename.value_or("")) ||
            breaks_a_line(part.content_type.value_or("")))
            return std::unexpected(error::Io{"a form part's name, filename or type holds CR, LF or NUL"});
        const std::string header = part_header(body.boundary, part);
        auto content = open_content(part);
        if (!content) return std::unexpected(std::move(content.error()));
        // The 2 is the line break after the content. One part named "a" with boundary "b" and 5
        // content bytes has a 49-byte header, so it adds 56; the 7-byte final delimiter makes the
        // total 63.
        length += header.size() + content->length + 2;
        chain->append(std::make_unique<BytesReader>(as_bytes(header)));
        chain->append(std::move(content->reader));
        chain->append(std::make_unique<BytesReader>(as_bytes("\r\n")));
    }
    const std::string end = fmt::format("--{}--\r\n", body.boundary);
    length += end.size();
    chain->append(std::make_unique<BytesReader>(as_bytes(end)));
    return MultipartStream{std::move(chain), length};
}

}  // namespace kuv::http
