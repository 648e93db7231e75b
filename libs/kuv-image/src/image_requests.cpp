/*
 * Matches the results of image operations to the requests waiting for them, by request id, and
 * gives back native images nobody claims. The pump routes the four result events to
 * `complete_event`, which picks the completion for the payload; that takes the request out of its
 * map and hands the result to the callback or the slot. An unclaimed image is released through the
 * tree, or queued when the tree is busy, and `retry_releases` works through that queue on later
 * passes. The state is per thread, so a result must arrive on the thread that added its request.
 */
#include <kuv/base/borrow_cell.hpp>
#include <kuv/base/thread_slot.hpp>
#include <kuv/core/core_state.hpp>
#include <kuv/core/pump_hooks.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/image/capture_tree.hpp>
#include <kuv/image/image_requests.hpp>

#include <unordered_map>
#include <vector>

namespace kuv::image {

namespace {

template <class Result>
using ImageRequests = BorrowCell<std::unordered_map<std::uint64_t, ImageRequest<Result>>>;

// Requests waiting for their results, and native images waiting to be released.
struct ImageState {
    BorrowCell<std::vector<std::uint64_t>> releases{{}, "kuv: image release queue already in use"};
    ImageRequests<ev::ImageDecoded> decoded{{}, "kuv: image requests already in use"};
    ImageRequests<ev::ImageEncoded> encoded{{}, "kuv: image requests already in use"};
    ImageRequests<ev::ImageRendered> rendered{{}, "kuv: image requests already in use"};
    ImageRequests<ev::PdfExported> exported{{}, "kuv: image requests already in use"};
};

constinit thread_local ThreadSlot<ImageState> t_images{
    "kuv: image requests used during or after their thread's teardown"};

ImageState& images() { return t_images.get(); }

bool complete_result_event(std::optional<NodeId>, const Event& event) {
    complete_event(event);
    return true;
}

// The results come back as events; releases the tree refused wait for the next pass.
[[maybe_unused]] const bool registered = [] {
    for (const auto kind : {EventKind::ImageDecoded, EventKind::ImageEncoded, EventKind::ImageRendered,
                            EventKind::PdfExported})
        pump::route(kind, &complete_result_event);
    pump::at_pass(pump::PassPoint::BeforeCount, &retry_releases);
    return true;
}();

// The overloads choose a map by the result's type alone and ignore its value, which is why `add`
// can pass a default-constructed one.
ImageRequests<ev::ImageDecoded>& requests_of(const ev::ImageDecoded&) { return images().decoded; }
ImageRequests<ev::ImageEncoded>& requests_of(const ev::ImageEncoded&) { return images().encoded; }
ImageRequests<ev::ImageRendered>& requests_of(const ev::ImageRendered&) { return images().rendered; }
ImageRequests<ev::PdfExported>& requests_of(const ev::PdfExported&) { return images().exported; }

template <class Result>
std::optional<ImageRequest<Result>> take_request(const Result& result) {
    // The request leaves the map before it is delivered, and the borrow ends with this function,
    // so a callback may add a new request of the same type. A second result for the same id finds
    // nothing.
    auto requests = requests_of(result).borrow();
    auto found = requests->find(result.request);
    if (found == requests->end()) return std::nullopt;
    ImageRequest<Result> request = std::move(found->second);
    requests->erase(found);
    return request;
}

// An id that is still waiting gets the new request in place of the old one, whose callback is then
// dropped uncalled.
template <class Result>
void add(std::uint64_t id, ImageRequest<Result> request) {
    auto requests = requests_of(Result{}).borrow();
    (*requests)[id] = std::move(request);
}

// A release that cannot run while the tree is busy is queued and the next
// pump retries it; without a tree the handle is dropped.
void release_now_or_later(std::uint64_t native_image) {
    if (!tree_installed()) return;
    if (try_with_tree([&](CaptureTree& tree) { tree.release_image(native_image); })) return;
    queue_release(native_image);
    mark_events_pending();
}

template <class Result>
void complete_with_image(Result result) {
    auto request = take_request(result);
    if (!request) return;
    // A callback counts as a receiver whatever `receiver_gone` says; the flag matters only for
    // requests awaited through their slot.
    if (request->on_complete || !request->slot->receiver_gone) {
        deliver(std::move(*request), std::move(result));
        return;
    }
    // A result without an image means that nothing was produced, so no release is made. The handle
    // released is the one the request recorded, not one read from the result.
    if (result.image) release_now_or_later(request->native_image);
}

template <class Result>
void complete_plain(Result result) {
    // There is no native image to give back, so `receiver_gone` is not checked: the result goes
    // into the slot even if nobody reads it, and is freed with the slot.
    if (auto request = take_request(result)) deliver(std::move(*request), std::move(result));
}

} // namespace

void add_request(std::uint64_t id, ImageRequest<ev::ImageDecoded> request) { add(id, std::move(request)); }
void add_request(std::uint64_t id, ImageRequest<ev::ImageEncoded> request) { add(id, std::move(request)); }
void add_request(std::uint64_t id, ImageRequest<ev::ImageRendered> request) { add(id, std::move(request)); }
void add_request(std::uint64_t id, ImageRequest<ev::PdfExported> request) { add(id, std::move(request)); }

void complete_image(ev::ImageDecoded result) { complete_with_image(std::move(result)); }
void complete_image(ev::ImageRendered result) { complete_with_image(std::move(result)); }
void complete_data(ev::ImageEncoded result) { complete_plain(std::move(result)); }
void complete_data(ev::PdfExported result) { complete_plain(std::move(result)); }

void complete_event(const Event& event) {
    // The event is const and the completions take their result by value, so each one works on a
    // copy of the payload.
    if (const auto* decoded = event.get<ev::ImageDecoded>()) complete_image(*decoded);
    if (const auto* rendered = event.get<ev::ImageRendered>()) complete_image(*rendered);
    if (const auto* encoded = event.get<ev::ImageEncoded>()) complete_data(*encoded);
    if (const auto* exported = event.get<ev::PdfExported>()) complete_data(*exported);
}

void queue_release(std::uint64_t native_image) { images().releases.borrow()->push_back(native_image); }

void retry_releases() {
    // The queue is swapped out first, so its borrow is over when a refused image is pushed back,
    // and each image is tried once per call. With 1 and 2 queued and no tree, both are refused and
    // end up queued again in the same order.
    std::vector<std::uint64_t> queued = std::exchange(*images().releases.borrow(), {});
    for (std::uint64_t native_image : queued)
        if (!try_with_tree([&](CaptureTree& tree) { tree.release_image(native_image); })) queue_release(native_image);
}

std::size_t queued_releases() { return images().releases.borrow()->size(); }

} // namespace kuv::image
