/*
 * Carries out the store's operations as WebDAV requests. Each one first turns the path and name
 * into a relative path, which fails without a request when a name is not acceptable, and then
 * chains a continuation that translates the client's answer into a store result. Reads and deletes
 * share one helper that makes a 404 an ordinary outcome, and conditional writes share one that
 * does the same for a 412. Entity tags tie the two together: only strong ones are handed out, for
 * use as the condition of a later request.
 */
#include "store_support.hpp"

#include <kuv/sync-webdav/collection_entries.hpp>
#include <kuv/sync-webdav/dav_remote_store.hpp>

namespace kuv::sync {
namespace {

using webdav::DavResponse;
using webdav::DavResult;
using webdav::EntityTag;
using webdav::PathKind;
using webdav::Precondition;

// The answer's tag when it names a valid one.
std::optional<EntityTag> answer_tag(const DavResponse& response) {
    auto header = response.header("ETag");
    if (!header) return std::nullopt;
    // A malformed tag is treated like a missing header, so callers see either none or a parsed
    // tag.
    auto tag = EntityTag::parse(*header);
    if (!tag) return std::nullopt;
    return std::move(*tag);
}

// Only a strong tag stands for byte-for-byte equal content, so a weak one is dropped here.
std::optional<std::string> strong_etag(const DavResponse& response) {
    auto tag = answer_tag(response);
    if (!tag || tag->is_weak()) return std::nullopt;
    return std::string(tag->text());
}

// Tells a weak tag from no tag at all, which strong_etag reports alike; `read` needs the
// difference to choose its error.
bool has_weak_etag(const DavResponse& response) {
    auto tag = answer_tag(response);
    return tag && tag->is_weak();
}

// MKCOL of one prefix after another; a refused MKCOL is fine where a collection already stands.
RemoteOp<void> ensure_prefixes(webdav::DavClient client, std::vector<std::string> paths, std::size_t next) {
    // The recursion ends here. An empty list of paths succeeds at once without a request.
    if (next == paths.size()) return succeed();
    // Copied, because `paths` is moved into the continuation, which still needs this path for its
    // probe.
    auto path = paths[next];
    return async::then(client.mkcol(path), [client, paths = std::move(paths), next, path](DavResult<DavResponse> made)
                                               mutable -> RemoteOp<void> {
        if (made) return ensure_prefixes(std::move(client), std::move(paths), next + 1);
        auto status = made.error().status();
        // These four answers can also come where the collection already stands, so a probe
        // decides. Any other failure, such as 401 or 507, ends the chain.
        if (status != 403 && status != 405 && status != 409 && status != 423) return fail<void>(made.error());
        auto probe = client.propfind(path, webdav::PropfindDepth::Resource);
        return async::then(std::move(probe), [client, paths = std::move(paths), next](
                                                 DavResult<webdav::MultiStatus> listing) mutable -> RemoteOp<void> {
            if (!listing) return fail<void>(listing.error());
            // A plain file at this place fails the chain here, before a MKCOL is tried below it.
            if (listing->resources.size() != 1 || !listing->resources.front().is_collection())
                return fail<void>(SyncError::of_class(SyncErrorClass::NotCollection));
            return ensure_prefixes(std::move(client), std::move(paths), next + 1);
        });
    });
}

// A GET's outcome: a 404 is none.
template <class T, class OnBody>
RemoteOp<T> read_file(webdav::DavOp<DavResponse> op, T missing, OnBody on_body) {
    return async::then(std::move(op), [missing = std::move(missing), on_body](DavResult<DavResponse> got) mutable {
        // This test must come before the general error. The caller chooses what a missing file
        // means: none for a read, `Missing` for a change check, false for a delete.
        if (!got && has_status(got.error(), 404)) return succeed<T>(std::move(missing));
        if (!got) return fail<T>(got.error());
        return on_body(std::move(*got));
    });
}

// A write's outcome: a refused precondition (412) is `Refused`. A server
// may name a strong tag in its answer only for the body exactly as sent.
RemoteOp<WriteOutcome> conditional_write(webdav::DavOp<DavResponse> op) {
    return async::then(std::move(op), [](DavResult<DavResponse> written) {
        // A write without a strong tag in its answer still counts as stored, only with no tag to
        // report.
        if (written) return succeed(WriteOutcome(write_outcome::Stored{strong_etag(*written)}));
        if (has_status(written.error(), 412)) return succeed(WriteOutcome(write_outcome::Refused{}));
        return fail<WriteOutcome>(written.error());
    });
}

RemoteOp<ChangeCheck> fetch_change(webdav::DavClient client, std::string path, std::optional<EntityTag> condition) {
    auto op = client.get(path, condition);
    return read_file<ChangeCheck>(
        std::move(op), ChangeCheck(change_check::Missing{}),
        [client, path, condition](DavResponse response) -> RemoteOp<ChangeCheck> {
            if (response.status() == 304) {
                // A 304 counts only when it names the very tag that was asked about. If the known
                // tag is "a" and the answer names "b" or no tag, the file is fetched again without
                // a condition, so the caller gets a body together with the tag sent along with it.
                if (response.header("ETag") == condition->text()) return succeed(ChangeCheck(change_check::Unchanged{}));
                return fetch_change(client, path, std::nullopt);
            }
            auto etag = strong_etag(response);
            // A body without a strong tag is still delivered, with none as its tag. A later check
            // that passes none then sends an unconditional GET.
            return succeed(ChangeCheck(change_check::Changed{std::move(response.body), std::move(etag)}));
        });
}

// Lets the client write into the sync engine's sink, passing its errors on unchanged. It holds
// only a reference, so the caller's sink must live until the download has ended.
class SinkAdapter final : public webdav::DavSink {
public:
    explicit SinkAdapter(ByteSink& sink) : m_sink(sink) {}
    std::expected<void, std::error_code> write_all(std::span<const std::uint8_t> bytes) override {
        return m_sink.write_all(bytes);
    }

private:
    ByteSink& m_sink;
};

}  // namespace

std::string DavRemoteStore::id() const { return m_client.endpoint().serialize(); }

RemoteOp<void> DavRemoteStore::ensure_collection(RemotePath path) {
    std::vector<std::string> prefixes;
    // The path a/b gives the prefixes a and then a/b: MKCOL creates one level and needs the parent
    // to exist. All prefixes are built before the first request, so an invalid name further down
    // leaves nothing half created.
    for (std::size_t k = 1; k <= path.size(); ++k) {
        auto prefix = store_path(path.first(k), std::nullopt, PathKind::Collection);
        if (!prefix) return fail<void>(prefix.error());
        prefixes.push_back(std::move(*prefix));
    }
    return ensure_prefixes(m_client, std::move(prefixes), 0);
}

RemoteOp<std::vector<std::string>> DavRemoteStore::list(RemotePath path) {
    // Reuses the full listing and its checks, then drops the tags; one bad entry therefore fails
    // this call too.
    return async::then(list_entries(path), [](RemoteResult<std::vector<CollectionEntry>> entries) {
        if (!entries) return fail<std::vector<std::string>>(std::move(entries.error()));
        std::vector<std::string> names;
        for (auto& entry : *entries) names.push_back(std::move(entry.name));
        return succeed(std::move(names));
    });
}

RemoteOp<std::vector<CollectionEntry>> DavRemoteStore::list_entries(RemotePath path) {
    auto relative = store_path(path, std::nullopt, PathKind::Collection);
    if (!relative) return fail<std::vector<CollectionEntry>>(relative.error());
    // The hrefs in the answer are compared with this URL, so it is built from the same relative
    // path as the request.
    auto url = webdav::request_url(m_client.endpoint().serialize(), *relative);
    return async::then(m_client.propfind(*relative, webdav::PropfindDepth::Members), [url](DavResult<webdav::MultiStatus> listing) {
        using Entries = std::vector<CollectionEntry>;
        if (!listing) return fail<Entries>(listing.error());
        const auto& resources = listing->resources;
        // The listing must contain the collection itself, marked as a collection. An answer
        // describing a plain file, or one without the collection's own entry, is thus not mistaken
        // for an empty collection.
        bool found = std::any_of(resources.begin(), resources.end(), [&](const webdav::Resource& resource) {
            return names_collection(resource.href, url) && resource.is_collection();
        });
        // One resource with a status other than 200 fails the whole listing, because leaving it
        // out would look as if the file did not exist. A resource without a status of its own
        // passes.
        bool all_ok = std::all_of(resources.begin(), resources.end(), [](const webdav::Resource& resource) {
            return !resource.status || *resource.status == 200;
        });
        if (!found || !all_ok) return fail<Entries>(SyncError::of_class(SyncErrorClass::NotCollection));
        return ready(collection_entries(resources, url));
    });
}

RemoteOp<std::optional<Bytes>> DavRemoteStore::get(RemotePath path, std::string_view name) {
    auto relative = store_path(path, name, PathKind::File);
    if (!relative) return fail<std::optional<Bytes>>(relative.error());
    // An empty file comes back as an empty body and a missing one as none, so callers can tell
    // them apart.
    return read_file<std::optional<Bytes>>(m_client.get(*relative), std::nullopt, [](DavResponse response) {
        return succeed(std::optional<Bytes>(std::move(response.body)));
    });
}

RemoteOp<ChangeCheck> DavRemoteStore::get_if_changed(RemotePath path, std::string_view name,
                                                     std::optional<std::string_view> known_etag) {
    auto relative = store_path(path, name, PathKind::File);
    if (!relative) return fail<ChangeCheck>(relative.error());
    std::optional<EntityTag> condition;
    if (known_etag) {
        // A weak or malformed known tag is no error here. It is dropped, the GET goes out without
        // a condition, and an existing file comes back as `Changed`.
        if (auto tag = EntityTag::parse(*known_etag); tag && !tag->is_weak()) condition = *tag;
    }
    return fetch_change(m_client, *relative, std::move(condition));
}

RemoteOp<std::optional<RemoteFile>> DavRemoteStore::read(RemotePath path, std::string_view name) {
    using Read = std::optional<RemoteFile>;
    auto relative = store_path(path, name, PathKind::File);
    if (!relative) return fail<Read>(relative.error());
    return read_file<Read>(m_client.get(*relative), std::nullopt, [](DavResponse response) {
        auto etag = strong_etag(response);
        // A file is returned only with a strong tag. `etag` is empty for a weak tag as well as for
        // a missing or malformed one, so the weak case has to be tested first to give `Unsettled`
        // instead of `ProtocolFault`.
        if (!etag && has_weak_etag(response)) return fail<Read>(SyncError::of_class(SyncErrorClass::Unsettled));
        if (!etag) return fail<Read>(SyncError::of_class(SyncErrorClass::ProtocolFault));
        return succeed(Read(RemoteFile{std::move(response.body), std::move(*etag)}));
    });
}

RemoteOp<void> DavRemoteStore::put(RemotePath path, std::string_view name, Bytes body) {
    auto relative = store_path(path, name, PathKind::File);
    if (!relative) return fail<void>(relative.error());
    // No precondition is set, so a file already under this name is replaced whatever its tag.
    return async::then(m_client.put(*relative, std::move(body), Precondition::none()), [](DavResult<DavResponse> put) {
        if (!put) return fail<void>(put.error());
        return succeed();
    });
}

RemoteOp<bool> DavRemoteStore::put_if(RemotePath path, std::string_view name, Bytes body) {
    auto relative = store_path(path, name, PathKind::File);
    if (!relative) return fail<bool>(relative.error());
    // Stored is false, an existing file true: the opposite of a conditional write.
    return async::then(conditional_write(m_client.put(*relative, std::move(body), Precondition::if_absent())),
                       [](RemoteResult<WriteOutcome> written) {
                           if (!written) return fail<bool>(std::move(written.error()));
                           return succeed(std::holds_alternative<write_outcome::Refused>(*written));
                       });
}

RemoteOp<WriteOutcome> DavRemoteStore::write(RemotePath path, std::string_view name,
                                             std::optional<std::string_view> expected_etag, Bytes body) {
    auto relative = store_path(path, name, PathKind::File);
    if (!relative) return fail<WriteOutcome>(relative.error());
    // Without an expected tag the write may only create the file, and an existing one gives
    // `Refused`. With a tag it may only replace the version that tag names.
    auto precondition = Precondition::if_absent();
    if (expected_etag) {
        auto tag = EntityTag::parse(*expected_etag);
        // Unlike in get_if_changed, a malformed tag stops the operation: going on without it would
        // leave the create-only condition in place, which is not what the caller asked for.
        if (!tag) return fail<WriteOutcome>(tag.error());
        precondition = Precondition::if_match(*tag);
    }
    return conditional_write(m_client.put(*relative, std::move(body), std::move(precondition)));
}

RemoteOp<bool> DavRemoteStore::delete_file(RemotePath path, std::string_view name) {
    auto relative = store_path(path, name, PathKind::File);
    if (!relative) return fail<bool>(relative.error());
    // False means that there was nothing to delete, so deleting the same file twice is no error.
    return read_file<bool>(m_client.delete_resource(*relative, Precondition::none()), false,
                           [](DavResponse) { return succeed(true); });
}

RemoteOp<bool> DavRemoteStore::download(RemotePath path, std::string_view name, ByteSink& sink,
                                        std::uint64_t max_bytes) {
    auto relative = store_path(path, name, PathKind::File);
    if (!relative) return fail<bool>(relative.error());
    auto adapter = std::make_shared<SinkAdapter>(sink);
    // The client gets the adapter only by reference, so the continuation holds the shared pointer
    // to keep it alive until the download is done.
    return async::then(m_client.download(*relative, *adapter, max_bytes), [adapter](DavResult<void> done) {
        if (done) return succeed(true);
        if (has_status(done.error(), 404)) return succeed(false);
        return fail<bool>(done.error());
    });
}

RemoteOp<bool> DavRemoteStore::upload(RemotePath path, std::string_view name, const std::filesystem::path& source,
                                      std::uint64_t max_bytes) {
    return async::then(upload_with_progress(path, name, source, max_bytes, [](std::uint64_t) {}),
                       [](RemoteResult<UploadOutcome> uploaded) {
                           if (!uploaded) return fail<bool>(std::move(uploaded.error()));
                           // As with put_if, true means that the name was already taken and false
                           // that this upload filled it.
                           return succeed(std::holds_alternative<upload_outcome::AlreadyExists>(*uploaded));
                       });
}

std::expected<std::unique_ptr<DavRemoteStore>, SyncProblem> build_remote_store(std::string_view url,
                                                                              std::string_view user,
                                                                              Secret password) {
    auto endpoint = webdav::parse_endpoint(url);
    // Whatever made the URL unacceptable, the caller learns only that the server setting is the
    // problem.
    if (!endpoint) return std::unexpected(SyncProblem::Server);
    auto options = webdav::DavOptions::create(std::move(*endpoint))
                       .with_auth(webdav::dav_auth::Basic{std::string(user), std::move(password)});
    options.policy = webdav::TransferPolicy::with_defaults();
    options.policy.allow_constrained = true;
    options.policy.allow_expensive = true;
    return std::make_unique<DavRemoteStore>(webdav::DavClient::create(std::move(options)));
}

}  // namespace kuv::sync
