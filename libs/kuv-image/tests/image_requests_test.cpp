/*
 * Checks where the result of an image operation ends up: in a callback, in the awaited slot, or
 * dropped with its native image released. Results arrive both as events injected into the headless
 * tree and by direct calls to `complete_image`. The shared record lists the released images, and
 * its operation hook lets a test act while the tree is in use, which forces a release into the
 * queue.
 */
#include <kuv/tree/testing/core_fixture.hpp>

#include <kuv/core/pump.hpp>
#include <kuv/image/image_requests.hpp>

#include <gtest/gtest.h>

namespace kuv::testing {
namespace {

using ImageRequestsTest = CoreTest;

ev::ImageDecoded decoded(std::uint64_t request) { return {request, 0, ev::ImageDescription{4, 4, 1.0, true}}; }

// Has no callback and a receiver that is gone, so nobody claims the image when the result arrives.
image::ImageRequest<ev::ImageDecoded> abandoned(std::uint64_t native_image) {
    image::ImageRequest<ev::ImageDecoded> request;
    request.slot->receiver_gone = true;
    request.native_image = native_image;
    return request;
}

TEST_F(ImageRequestsTest, ResultsReachTheCallbackOrTheSlot) {
    std::optional<ev::ImageDecoded> called;
    image::ImageRequest<ev::ImageDecoded> with_callback;
    with_callback.on_complete = OnceFn<void(ev::ImageDecoded)>([&](ev::ImageDecoded r) { called = r; });
    image::add_request(1, std::move(with_callback));
    image::ImageRequest<ev::ImageDecoded> awaited;
    // The slot is shared, so this pointer still shows the result after the request has been moved
    // away and used up.
    const auto slot = awaited.slot;
    image::add_request(2, std::move(awaited));

    HeadlessTree::inject(std::nullopt, decoded(1));
    HeadlessTree::inject(std::nullopt, decoded(2));
    EXPECT_EQ(called, decoded(1));
    EXPECT_EQ(*slot->result.borrow(), decoded(2));
    // The first result took request 2 out of the map, so this one finds no request.
    HeadlessTree::inject(std::nullopt, decoded(2));
    EXPECT_TRUE(record->released_images.empty()) << "a completion for a finished request changes nothing";
}

TEST_F(ImageRequestsTest, AnUnclaimedImageIsReleasedAtOnceWhenTheTreeIsFree) {
    image::add_request(3, abandoned(77));
    image::complete_image(decoded(3));
    EXPECT_EQ(record->released_images, std::vector<std::uint64_t>{77});
    image::add_request(4, abandoned(78));
    // Request 4 recorded image 78, but its result carries no image, so the list stays at the
    // single release of 77.
    image::complete_image(ev::ImageDecoded{4, 1, std::nullopt});
    EXPECT_EQ(record->released_images.size(), 1u) << "a failed operation has no image to release";
}

TEST_F(ImageRequestsTest, ABusyTreeQueuesTheReleaseForTheNextPump) {
    image::add_request(5, abandoned(90));
    bool once = false;
    record->on_operation = [&](std::string_view) {
        // Answers false the first time only, so the result is completed once however many
        // operations the access runs.
        if (std::exchange(once, true)) return;
        image::complete_image(decoded(5));
        EXPECT_EQ(image::queued_releases(), 1u);
    };
    with_tree([](Tree& tree) { tree.child_count(NodeId{}); });
    record->on_operation = nullptr;
    EXPECT_EQ(record->released_images, std::vector<std::uint64_t>{90}) << "the access's pump retried it";
    EXPECT_EQ(image::queued_releases(), 0u);
}

TEST_F(ImageRequestsTest, RetriesWithoutATreeKeepEveryHandle) {
    install_tree(nullptr);
    // Queued directly, because a completion without a tree drops its handle instead of queueing
    // it.
    image::queue_release(1);
    image::queue_release(2);
    image::retry_releases();
    EXPECT_EQ(image::queued_releases(), 2u);
    image::retry_releases();
    EXPECT_EQ(image::queued_releases(), 2u);
    install_tree(std::make_unique<HeadlessTree>(record));
    // With a tree present the queue is emptied front to back, so 1 is released before 2.
    flush_events();
    EXPECT_EQ(record->released_images, (std::vector<std::uint64_t>{1, 2}));
}

} // namespace
} // namespace kuv::testing
