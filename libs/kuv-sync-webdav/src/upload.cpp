// Uploads through a staging file: PUT it under a random name in the transfers
// collection, read it back against the local file, then MOVE it to its name
// without overwriting. The content never appears half-written under its name.
#include "store_support.hpp"

#include <kuv/part-http/sha256.hpp>
#include <kuv/sync-webdav/dav_remote_store.hpp>
#include <kuv/webdav/random_uuid.hpp>
#include <kuv/webdav/status_check.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>

namespace kuv::sync {
namespace {

using webdav::DavError;
using webdav::DavResponse;
using webdav::DavResult;

constexpr std::string_view transfers_collection = "kuv-transfers-v1";

// Must be called right after the failing system call, before anything else can change errno. The
// generic category lets sync_error_from_io recognise a full device or an exceeded quota.
std::error_code last_error() { return {errno, std::generic_category()}; }

// Compares the bytes read back with the local file, hashing what matched.
class ReadBackVerifier final : public webdav::DavSink {
public:
    explicit ReadBackVerifier(int fd) : m_fd(fd) {}

    // Walks through the chunk in pieces no longer than what is left in the buffer, so chunk and
    // buffer sizes need not agree. For a 10000-byte chunk, full reads give a first piece of 8192
    // bytes and, after a refill, one of 1808, and `m_accepted` ends at 10000.
    std::expected<void, std::error_code> write_all(std::span<const std::uint8_t> chunk) override {
        while (!chunk.empty()) {
            if (m_position == m_filled) {
                auto filled = fill();
                if (!filled) return std::unexpected(filled.error());
            }
            // An empty buffer after a refill means that the local file has ended while the server
            // still sends bytes, which is a mismatch too. That test must come first, since there
            // is no local byte to compare then.
            if (m_filled == 0 || chunk.front() != m_buffer[m_position]) return mismatched();
            auto take = std::min(chunk.size(), m_filled - m_position);
            if (!std::equal(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(take),
                            m_buffer.begin() + static_cast<std::ptrdiff_t>(m_position)))
                return mismatched();
            // Only bytes found equal are hashed, so after a full match the digest describes both
            // the remote content and the local file.
            m_hasher.update(chunk.first(take));
            m_accepted += take;
            m_position += take;
            chunk = chunk.subspan(take);
        }
        return {};
    }

    // After a complete read-back: true when the local file has nothing left either.
    std::expected<bool, std::error_code> local_exhausted() {
        // Bytes left in the buffer already prove the remote copy too short. Otherwise one more
        // read decides, where zero bytes means the end of the file.
        if (m_position < m_filled) return false;
        auto filled = fill();
        if (!filled) return std::unexpected(filled.error());
        return m_filled == 0;
    }

    bool mismatch() const noexcept { return m_mismatch; }
    std::uint64_t accepted() const noexcept { return m_accepted; }
    // Callable only on an rvalue, because finalizing uses up the hasher.
    std::array<std::uint8_t, 32> digest() && { return std::move(m_hasher).finalize(); }

private:
    // Replaces the buffer's content, so it may run only once all buffered bytes are consumed. A
    // read may return fewer bytes than the buffer holds; zero marks the end of the file.
    std::expected<void, std::error_code> fill() {
        for (;;) {
            auto got = ::read(m_fd, m_buffer.data(), m_buffer.size());
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return std::unexpected(last_error());
            m_position = 0;
            m_filled = static_cast<std::size_t>(got);
            return {};
        }
    }

    // The error code merely makes the download stop. The flag is what lets read_back tell
    // differing content from a failed read or transfer.
    std::expected<void, std::error_code> mismatched() {
        m_mismatch = true;
        return std::unexpected(std::make_error_code(std::errc::invalid_argument));
    }

    // Borrowed from the upload, which closes it; the verifier reads on from the descriptor's
    // current offset.
    int m_fd;
    std::array<std::uint8_t, 8192> m_buffer{};
    std::size_t m_position = 0;
    std::size_t m_filled = 0;
    http::Sha256 m_hasher;
    std::uint64_t m_accepted = 0;
    bool m_mismatch = false;
};

// The state shared by all steps of one upload. Each continuation holds a shared pointer to it, so
// the descriptor stays open and the verifier in place until the last step is finished.
struct Upload {
    webdav::DavClient client;
    std::filesystem::path source;
    std::uint64_t max_bytes = 0;
    ProgressFn on_progress;
    std::string destination;
    std::string staging;
    int fd = -1;
    std::optional<ReadBackVerifier> verifier;
    // Why the staging PUT failed, kept while the read-back finds out whether the content arrived
    // all the same.
    std::optional<DavError> staging_error;

    ~Upload() {
        if (fd >= 0) ::close(fd);
    }
};

// The staging PUT, reporting the bytes sent after each poll.
class StagingPut final : public async::Pollable<DavResult<DavResponse>> {
public:
    StagingPut(std::shared_ptr<Upload> upload, std::uint64_t size) : m_upload(std::move(upload)), m_size(size) {
        // The progress callback owns a share of the counter, so it can still store into it should
        // it outlive this object.
        auto sent = m_sent;
        webdav::DavRequest request{http::Method::Put, m_upload->staging, {}, {{"If-None-Match", "*"}}, false,
                                   m_upload->source, [sent](std::uint64_t bytes, std::optional<std::uint64_t>) {
                                       sent->store(bytes);
                                   }};
        // Sent directly, because `report` passes on only values above the last one, which starts
        // at zero.
        m_upload->on_progress(0);
        m_op = m_upload->client.execute(std::move(request));
    }

    std::optional<DavResult<DavResponse>> poll(const async::Waker& waker) override {
        auto result = m_op->poll(waker);
        // The cap keeps progress within the size measured at the start, even if the file has grown
        // since. With a size of 8192, counts of 4096, 4096 and 9000 are reported as 4096 and 8192.
        report(std::min(m_sent->load(), m_size));
        if (!result) return std::nullopt;
        if (*result) {
            // An answer with any status but these three becomes an error, so the full size is
            // reported only for an accepted PUT.
            if (auto check = check_status_multi(m_upload->client, **result, m_upload->staging, {200, 201, 204});
                !check)
                return std::unexpected(check.error());
            report(m_size);
        }
        return result;
    }

private:
    void report(std::uint64_t sent) {
        if (sent <= m_reported) return;
        m_reported = sent;
        m_upload->on_progress(sent);
    }

    std::shared_ptr<Upload> m_upload;
    std::uint64_t m_size;
    std::shared_ptr<std::atomic<std::uint64_t>> m_sent = std::make_shared<std::atomic<std::uint64_t>>(0);
    std::uint64_t m_reported = 0;
    webdav::DavOp<DavResponse> m_op;
};

webdav::DavOp<DavResponse> staging_step(const std::shared_ptr<Upload>& upload) {
    if (auto network = upload->client.check_network(); !network)
        return async::ready(DavResult<DavResponse>(std::unexpected(network.error())));
    std::error_code error;
    // Measured again, since the file may have changed while the transfers collection was being
    // ensured. A failure here ends up in `staging_error` like one of the PUT itself.
    auto size = std::filesystem::file_size(upload->source, error);
    if (error) return async::ready(DavResult<DavResponse>(std::unexpected(DavError(webdav::dav_error::LocalIo{error}))));
    if (size > upload->max_bytes)
        return async::ready(DavResult<DavResponse>(std::unexpected(DavError(webdav::dav_error::Limit{}))));
    return std::make_unique<StagingPut>(upload, size);
}

// Deletes the staging file unless the upload moved it, then gives `result`.
RemoteOp<UploadOutcome> clean_up(const std::shared_ptr<Upload>& upload, RemoteResult<UploadOutcome> result) {
    // After a successful move nothing is left under the staging name. In every other case,
    // `AlreadyExists` included, the file is deleted, and the outcome of that request is ignored so
    // that it cannot hide the real result.
    if (result && std::holds_alternative<upload_outcome::Uploaded>(*result)) return ready(std::move(result));
    return async::then(upload->client.delete_resource(upload->staging, webdav::Precondition::none()),
                       [result = std::move(result)](DavResult<DavResponse>) mutable { return ready(std::move(result)); });
}

RemoteOp<UploadOutcome> move_into_place(const std::shared_ptr<Upload>& upload) {
    return async::then(upload->client.move(upload->staging, upload->destination),
                       [upload](DavResult<DavResponse> moved) {
                           RemoteResult<UploadOutcome> result;
                           // The byte count and the digest come from the verifier, so they
                           // describe the content that was read back and compared.
                           if (moved)
                               result = upload_outcome::Uploaded{upload->verifier->accepted(),
                                                                 std::move(*upload->verifier).digest()};
                           else if (moved.error().status() == 412)
                               result = upload_outcome::AlreadyExists{};
                           else
                               result = std::unexpected(dav_error_class(moved.error()));
                           return clean_up(upload, std::move(result));
                       });
}

RemoteOp<UploadOutcome> read_back(const std::shared_ptr<Upload>& upload) {
    // The comparison has to start at the first byte of the local file.
    if (::lseek(upload->fd, 0, SEEK_SET) < 0) return clean_up(upload, std::unexpected(sync_error_from_io(last_error())));
    // Created in place within the shared state, because the download keeps a reference to it while
    // it runs.
    upload->verifier.emplace(upload->fd);
    auto op = upload->client.download(upload->staging, *upload->verifier, upload->max_bytes);
    return async::then(std::move(op), [upload](DavResult<void> downloaded) -> RemoteOp<UploadOutcome> {
        auto mismatch_error = [&] {
            if (upload->staging_error) return dav_error_class(*upload->staging_error);
            return SyncError::of_class(SyncErrorClass::ProtocolFault);
        };
        if (!downloaded) {
            // A failed PUT explains missing or differing content better than the read-back can, so
            // its error wins. Without one, differing bytes give `ProtocolFault`, and any other
            // failure keeps the download's own error.
            auto error = upload->staging_error || upload->verifier->mismatch() ? mismatch_error()
                                                                                : dav_error_class(downloaded.error());
            return clean_up(upload, std::unexpected(std::move(error)));
        }
        // Every byte received has matched, but the remote copy may still be a truncated one: 90
        // matching bytes of a 100-byte file fail here.
        auto exhausted = upload->verifier->local_exhausted();
        if (!exhausted) return clean_up(upload, std::unexpected(sync_error_from_io(exhausted.error())));
        if (!*exhausted) return clean_up(upload, std::unexpected(mismatch_error()));
        return move_into_place(upload);
    });
}

}  // namespace

RemoteOp<UploadOutcome> DavRemoteStore::upload_with_progress(RemotePath path, std::string_view name,
                                                             const std::filesystem::path& source,
                                                             std::uint64_t max_bytes, ProgressFn on_progress) {
    auto destination = store_path(path, name, webdav::PathKind::File);
    if (!destination) return fail<UploadOutcome>(destination.error());
    // The descriptor is opened only after this temporary has been copied and destroyed, so its
    // destructor has nothing to close.
    auto upload = std::make_shared<Upload>(Upload{m_client, source, max_bytes, std::move(on_progress),
                                                  std::move(*destination), {}, -1, std::nullopt, std::nullopt});
    // The PUT reads the source by its path, while this descriptor stays with the file opened here.
    // If the path is replaced by different content in between, the read-back fails as a mismatch.
    upload->fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (upload->fd < 0 || ::fstat(upload->fd, &info) != 0)
        return fail<UploadOutcome>(sync_error_from_io(last_error()));
    // Refuses an oversized file before any request is made.
    if (static_cast<std::uint64_t>(info.st_size) > max_bytes)
        return fail<UploadOutcome>(SyncError::of_class(SyncErrorClass::TooLarge));
    upload->staging = *webdav::relative_path({transfers_collection, webdav::random_uuid()}, webdav::PathKind::File);

    static const std::vector<std::string> transfers{std::string(transfers_collection)};
    return async::then(ensure_collection(transfers), [upload](RemoteResult<void> ensured) -> RemoteOp<UploadOutcome> {
        if (!ensured) return fail<UploadOutcome>(std::move(ensured.error()));
        return async::then(staging_step(upload), [upload](DavResult<DavResponse> staged) -> RemoteOp<UploadOutcome> {
            // The staging name is random, so a 412 means that it is already taken by something
            // this upload did not create. It returns without clean_up, which would delete that
            // file.
            if (!staged && staged.error().status() == 412)
                return fail<UploadOutcome>(SyncError::of_class(SyncErrorClass::ProtocolFault));
            // A failed PUT does not end the upload, because the content may have arrived although
            // the answer was lost. The read-back decides: a full match goes on to the move.
            if (!staged) upload->staging_error = staged.error();
            return read_back(upload);
        });
    });
}

}  // namespace kuv::sync
