/*
 * Proves by live requests that a server can hold a sync: the endpoint must answer as a collection,
 * then a throwaway collection is made in it, exercised and deleted. The steps are chained
 * continuations, where and_then goes on after success and async::then also sees failures, which
 * the expected 412 answers and the cleanup depend on. The continuations share one ServerTest
 * through a shared_ptr, so it outlives the functions that build the chain. An answer that
 * contradicts what a step requires ends the chain as a protocol failure.
 */
#include "clock_wait.hpp"
#include "dav_client_state.hpp"
#include "dav_ops.hpp"

#include <kuv/webdav/random_uuid.hpp>

namespace kuv::webdav {
namespace {

http::Bytes bytes_of(std::string_view text) { return http::Bytes(text.begin(), text.end()); }

// A write the server had to refuse with 412: accepting it is a protocol failure.
DavOp<void> refused_with_412(DavOp<DavResponse> op) {
    // Success and failure swap roles here: an accepted write fails the check, a 412 passes it, and
    // another error, such as a 500, is handed on unchanged.
    return async::then(std::move(op), [](DavResult<DavResponse> result) -> DavOp<void> {
        if (result) return protocol_failure();
        if (result.error().status() == 412) return done();
        return failed<void>(result.error());
    });
}

DavOp<void> body_equals(DavOp<DavResponse> op, http::Bytes expected) {
    return and_then(std::move(op), [expected = std::move(expected)](DavResponse response) {
        return response.body == expected ? done() : protocol_failure();
    });
}

// Some servers tag a file only weakly for a moment after it changed (Apache
// with "FileETag MTime Size", for about a second): the probe is read again
// this many times, after a pause each, before its weak tag counts against
// the server.
constexpr int weak_tag_rereads = 4;
// With four rereads the pauses add up to 2 s, and the probe is read five times at most.
constexpr std::chrono::milliseconds weak_tag_pause{500};

struct ServerTest {
    DavClient client;
    std::shared_ptr<http::Clock> clock;
    // Drawn anew for each test, so runs against the same server don't collide; the text is also
    // the probe's first body.
    std::string name = "kuv-connection-test-" + random_uuid();
    // This path and the probe's are derived from the name, so they are filled in after
    // construction.
    std::string collection;
    std::string probe;
    bool check_conditional;
};

// Compares whole URLs, since listed hrefs are already resolved to absolute ones. An entry without
// a status of its own counts as present; one with a status other than 200 does not.
bool lists_probe(const ServerTest& test, const MultiStatus& listing) {
    auto probe_url = request_url(test.client.endpoint().serialize(), test.probe);
    for (const auto& resource : listing.resources)
        if (resource.href == probe_url && (!resource.status || *resource.status == 200)) return true;
    return false;
}

class Pause final : public async::Pollable<DavResult<void>> {
public:
    Pause(http::Clock& clock, std::chrono::nanoseconds delay) : m_wait(ClockWait::start(clock, delay)) {}
    std::optional<DavResult<void>> poll(const async::Waker& waker) override {
        if (!m_wait->poll(waker)) return std::nullopt;
        return DavResult<void>();
    }

private:
    std::shared_ptr<ClockWait> m_wait;
};

// A missing or malformed tag gives false, so it is not waited for; conditional_writes then refuses
// it.
bool has_weak_tag(const DavResponse& read) {
    auto header = read.header("ETag");
    auto tag = header ? EntityTag::parse(*header) : std::unexpected(DavError(dav_error::Protocol{}));
    return tag && tag->is_weak();
}

// The probe as read, once its tag is no longer weak or the rereads are spent.
DavOp<DavResponse> read_probe(std::shared_ptr<const ServerTest> test, int rereads) {
    return and_then(test->client.get(test->probe), [test, rereads](DavResponse read) -> DavOp<DavResponse> {
        if (rereads == 0 || !test->check_conditional || !has_weak_tag(read))
            return async::ready(DavResult<DavResponse>(std::move(read)));
        // Each round passes on one reread fewer, 4 down to 0. At 0 the response is returned even
        // with a weak tag, and conditional_writes decides.
        return and_then(DavOp<void>(std::make_unique<Pause>(*test->clock, weak_tag_pause)),
                        [test, rereads] { return read_probe(test, rereads - 1); });
    });
}

DavOp<void> conditional_writes(std::shared_ptr<const ServerTest> test, const DavResponse& read) {
    auto header = read.header("ETag");
    auto tag = header ? EntityTag::parse(*header) : std::unexpected(DavError(dav_error::Protocol{}));
    if (!tag || tag->is_weak()) return protocol_failure();
    auto& client = test->client;
    // The first PUT must match and replaces the name with 0x01, which makes the tag stale. Sending
    // 0x02 with that same tag must then give 412, and the last GET must still find 0x01. The tag
    // is copied into the continuation because the local one is gone by the time it runs.
    return and_then(client.put(test->probe, {0x01}, Precondition::if_match(*tag)), [test, tag = *tag](DavResponse) {
        return and_then(refused_with_412(test->client.put(test->probe, {0x02}, Precondition::if_match(tag))),
                        [test] { return body_equals(test->client.get(test->probe), {0x01}); });
    });
}

// Everything between making the test collection and deleting it.
DavOp<void> probe_steps(std::shared_ptr<const ServerTest> test) {
    auto& client = test->client;
    return and_then(client.put(test->probe, bytes_of(test->name), Precondition::if_absent()), [test](DavResponse) {
        // Repeating the create-only PUT must fail now that the probe exists. This is tested even
        // when conditional writes are left unchecked.
        return and_then(refused_with_412(test->client.put(test->probe, {0x00}, Precondition::if_absent())), [test] {
            return and_then(test->client.propfind(test->collection, PropfindDepth::Members), [test](MultiStatus listing) -> DavOp<void> {
                if (!lists_probe(*test, listing)) return protocol_failure();
                return and_then(read_probe(test, weak_tag_rereads), [test](DavResponse read) -> DavOp<void> {
                    // Finding the name here also shows that the refused 0x00 body did not
                    // overwrite the probe.
                    if (read.body != bytes_of(test->name)) return protocol_failure();
                    if (!test->check_conditional) return done();
                    return conditional_writes(test, read);
                });
            });
        });
    });
}

}  // namespace

DavOp<void> DavClient::check_collection() const {
    return and_then(propfind("", PropfindDepth::Resource), [endpoint_text = endpoint().serialize()](MultiStatus listing) -> DavOp<void> {
        // A PROPFIND of the resource alone must describe exactly one resource, the endpoint
        // itself; "/dav/me" and "/dav/me/" count as the same.
        if (listing.resources.size() != 1) return protocol_failure();
        const auto& resource = listing.resources.front();
        bool same = without_trailing_slashes(resource.href) == without_trailing_slashes(endpoint_text);
        if (!same || !resource.is_collection() || (resource.status && *resource.status != 200))
            return protocol_failure();
        return done();
    });
}

DavOp<void> DavClient::check_server(MissingCollection missing, ConditionalWrites conditional) const {
    const bool create_missing = missing == MissingCollection::Create;
    const bool check_conditional = conditional == ConditionalWrites::Checked;
    auto server_collection =
        async::then(check_collection(), [client = *this, create_missing](DavResult<void> checked) -> DavOp<void> {
            // Only a 404 together with Create leads on to MKCOL; any other outcome is final.
            if (checked || !create_missing || checked.error().status() != 404) return async::ready(checked);
            return async::then(client.mkcol(""), [client](DavResult<DavResponse> made) -> DavOp<void> {
                // 405 is what MKCOL answers when something already exists at the URL, for instance
                // made by another client since the 404. The second check_collection then decides
                // whether it is a usable collection.
                if (!made && made.error().status() != 405) return failed<void>(made.error());
                return client.check_collection();
            });
        });
    return and_then(std::move(server_collection), [client = *this, check_conditional]() -> DavOp<void> {
        auto test = std::make_shared<ServerTest>(ServerTest{.client = client,
                                                            .clock = client.m_state->clock,
                                                            .collection = {},
                                                            .probe = {},
                                                            .check_conditional = check_conditional});
        // Both results are dereferenced unchecked, which relies on the generated name holding
        // nothing but letters, digits and hyphens; a new name format must stay acceptable to
        // relative_path.
        test->collection = *relative_path({test->name}, PathKind::Collection);
        test->probe = *relative_path({test->name, "probe"}, PathKind::File);
        return and_then(client.mkcol(test->collection), [test](DavResponse) {
            // async::then, not and_then, so that the test collection is deleted after failed probe
            // steps too. If MKCOL itself failed, this point is not reached and no DELETE is sent.
            return async::then(probe_steps(test), [test](DavResult<void> outcome) {
                auto cleanup = test->client.delete_resource(test->collection, Precondition::none());
                return async::then(std::move(cleanup), [outcome](DavResult<DavResponse> deleted) -> DavOp<void> {
                    // The probe's own failure takes precedence over a failed DELETE; the DELETE's
                    // error is reported only when the probe steps passed.
                    if (!outcome || deleted) return async::ready(outcome);
                    return failed<void>(deleted.error());
                });
            });
        });
    });
}

}  // namespace kuv::webdav
