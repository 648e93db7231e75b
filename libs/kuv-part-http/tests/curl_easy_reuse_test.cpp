// The worker's reuse of easy handles, pass by pass over a scripted libcurl:
// a finished HTTP transfer's handle is reset and serves the next one.
#include <kuv/part-http/curl_transport.hpp>

#include "fake_curl.hpp"
#include "linux/transfer_worker.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace kuv::http;
using kuv::http::testing::FakeCurl;
using kuv::http::testing::FakeEasy;

// Steps a TransferWorker by hand over FakeCurl and checks what becomes of an easy handle once its
// transfer is over. The fixture's start() hands a request to the transport and runs one worker
// pass, which is enough to finish the transfer when the fake answers; with answers_upgrades off it
// stays open. Events collect in one vector, and the fake's easies_made() and last_easy() show
// whether a handle was reused, reset or freed.
PreparedRequest request(std::string method, std::string url, PreparedBody body = prepared::None{}) {
    PreparedRequest prepared;
    prepared.method = std::move(method);
    prepared.url = std::move(url);
    prepared.body = std::move(body);
    prepared.connect_timeout = std::chrono::seconds(5);
    return prepared;
}

class CurlEasyReuseTest : public ::testing::Test {
protected:
    // The empty last line closes the response head, and with a length of 0 the transfer can end in
    // the same pass.
    CurlEasyReuseTest() { curl.upgrade_answer = {"HTTP/1.1 200 OK", "Content-Length: 0", ""}; }

    std::shared_ptr<TransferHandle> start(PreparedRequest prepared) {
        auto sink = std::make_shared<const std::function<void(TransportEvent)>>(
            [this](TransportEvent event) { events.push_back(std::move(event)); });
        auto handle = transport->start(std::move(prepared), sink);
        worker.run_pass();
        return handle;
    }

    bool ended() const { return !events.empty() && std::holds_alternative<event::End>(events.back()); }

    static bool has_option(const FakeEasy& easy, CURLoption option) {
        return std::ranges::count(easy.options, option) > 0;
    }

    // Declaration order matters: the worker uses curl's function table and the transport uses the
    // worker. Members are destroyed in reverse, so the worker can still free its handles through
    // curl.
    FakeCurl curl;
    TransferWorker worker{curl.library()};
    std::shared_ptr<CurlTransport> transport = CurlTransport::create({}, worker);
    std::vector<TransportEvent> events;
};

TEST_F(CurlEasyReuseTest, NextTransferGetsTheResetHandleWithNothingOfTheLastOne) {
    auto bytes = std::make_shared<const Bytes>(Bytes{'a', 'b'});
    start(request("POST", "http://one.example/upload", prepared::SharedBytes{bytes}));
    ASSERT_TRUE(ended());
    // The reset has already happened when the first transfer ends, not only when the next one
    // takes the handle.
    EXPECT_EQ(curl.last_easy().resets, 1u);

    // Held unanswered, so the options it was given can be read before its own reset.
    curl.answers_upgrades = false;
    start(request("GET", "http://two.example/page"));
    EXPECT_EQ(curl.easies_made(), 1u);
    const auto& easy = curl.last_easy();
    EXPECT_EQ(easy.url, "http://two.example/page");
    // A count of 2 would mean that the options of the first transfer had outlived the reset.
    EXPECT_EQ(std::ranges::count(easy.options, CURLOPT_URL), 1);
    // The first request was a POST with a body. Left in place, these options would have the GET
    // send data or call back for a transfer that is over.
    for (const CURLoption upload_only : {CURLOPT_POST, CURLOPT_READFUNCTION, CURLOPT_XFERINFOFUNCTION})
        EXPECT_FALSE(has_option(easy, upload_only)) << upload_only;
    EXPECT_TRUE(has_option(easy, CURLOPT_SSL_VERIFYPEER)) << "every option is set again on the reused handle";
}

TEST_F(CurlEasyReuseTest, CancelledTransferLeavesItsHandleForTheNext) {
    curl.answers_upgrades = false;
    auto handle = start(request("GET", "http://slow.example/"));
    handle->cancel();
    // The cancellation is carried out by the worker, so it takes another pass before the failure
    // is looked for.
    worker.run_pass();
    ASSERT_TRUE(std::holds_alternative<event::Failed>(events.back()));
    // An easy handle has to be out of the multi handle before it can be added again for another
    // transfer.
    EXPECT_FALSE(curl.last_easy().added);

    curl.answers_upgrades = true;
    events.clear();
    start(request("GET", "http://two.example/"));
    EXPECT_TRUE(ended());
    EXPECT_EQ(curl.easies_made(), 1u);
}

TEST_F(CurlEasyReuseTest, WebSocketHandleIsNeverReused) {
    // A refused upgrade ends the connection at once; its handle, set up for
    // connect-only use, goes with it.
    transport->open_websocket(request("GET", "wss://chat.example/socket"), nullptr);
    // open_websocket() does not go through start(), so the pass has to be run here. The scripted
    // 200 is not the 101 that an upgrade needs.
    worker.run_pass();
    EXPECT_TRUE(curl.last_easy().cleaned_up);

    start(request("GET", "http://two.example/"));
    EXPECT_TRUE(ended());
    EXPECT_EQ(curl.easies_made(), 2u);
    EXPECT_EQ(curl.last_easy().connect_only, 0);
}

TEST(CurlEasyReuse, WorkerFreesItsIdleHandlesWhenItEnds) {
    FakeCurl curl;
    curl.upgrade_answer = {"HTTP/1.1 204 No Content", ""};
    {
        // The inner scope ends the worker while curl is still alive, so the fake can be asked
        // afterwards whether the handle was freed.
        TransferWorker worker{curl.library()};
        auto transport = CurlTransport::create({}, worker);
        transport->start(request("GET", "http://one.example/"), nullptr);
        worker.run_pass();
        EXPECT_FALSE(curl.last_easy().cleaned_up) << "the finished transfer's handle waits for reuse";
    }
    EXPECT_TRUE(curl.last_easy().cleaned_up);
}

}  // namespace
