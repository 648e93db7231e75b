// Image operations the toolkit finishes later (decode, encode, render, PDF
// export) come back as platform events that the pump drains. A request
// waiting for one is kept per thread until its result arrives; a native
// image nobody takes any more is released, at once when the tree is free or
// at a later pump when it is busy.
#pragma once

#include <kuv/base/borrow_cell.hpp>
#include <kuv/base/once_fn.hpp>
#include <kuv/core/event.hpp>
#include <kuv/core/task.hpp>

#include <cstdint>
#include <memory>
#include <optional>

namespace kuv::image {

// Shared between the request and the task that awaits its result.
template <class Result>
struct ResultSlot {
    BorrowCell<std::optional<Result>> result{{}, "kuv: image result already in use"};
    BorrowCell<std::optional<Waker>> waker{{}, "kuv: image waker already in use"};
    bool receiver_gone = false;
};

template <class Result>
struct ImageRequest {
    std::shared_ptr<ResultSlot<Result>> slot = std::make_shared<ResultSlot<Result>>();
    std::optional<OnceFn<void(Result)>> on_complete;
    // The native image the operation produces into, released when unclaimed.
    std::uint64_t native_image = 0;
};

// Kinds 1 to 4 of the results, by the event that carries them.
void add_request(std::uint64_t id, ImageRequest<ev::ImageDecoded> request);
void add_request(std::uint64_t id, ImageRequest<ev::ImageEncoded> request);
void add_request(std::uint64_t id, ImageRequest<ev::ImageRendered> request);
void add_request(std::uint64_t id, ImageRequest<ev::PdfExported> request);

// Routes a result to its request: a callback or a live receiver gets it;
// otherwise a produced native image is released (or queued while the tree
// is busy) and the result dropped.
void complete_image(ev::ImageDecoded result);
void complete_image(ev::ImageRendered result);
// Plain data: delivered when a request waits, dropped otherwise.
void complete_data(ev::ImageEncoded result);
void complete_data(ev::PdfExported result);

// The pump's entry for the four result events.
void complete_event(const Event& event);

void queue_release(std::uint64_t native_image);
// Run first by every pump: releases what the tree can take now.
void retry_releases();
std::size_t queued_releases();

template <class Result>
void deliver(ImageRequest<Result> request, Result result) {
    if (request.on_complete) {
        std::move (*request.on_complete)(std::move(result));
        return;
    }
    *request.slot->result.borrow() = std::move(result);
    std::optional<Waker> waker = std::exchange(*request.slot->waker.borrow(), std::nullopt);
    if (waker) waker->wake();
}

} // namespace kuv::image
