// The framework state's record of image requests waiting for their results
// and of native images waiting to be released.
#pragma once

#include <kuv/base/borrow_cell.hpp>
#include <kuv/core/image_requests.hpp>

#include <unordered_map>
#include <vector>

namespace kuv::detail {

template <class Result>
using ImageRequests = BorrowCell<std::unordered_map<std::uint64_t, image::ImageRequest<Result>>>;

struct ImageState {
    BorrowCell<std::vector<std::uint64_t>> releases{{}, "kuv: image release queue already in use"};
    ImageRequests<ev::ImageDecoded> decoded{{}, "kuv: image requests already in use"};
    ImageRequests<ev::ImageEncoded> encoded{{}, "kuv: image requests already in use"};
    ImageRequests<ev::ImageRendered> rendered{{}, "kuv: image requests already in use"};
    ImageRequests<ev::PdfExported> exported{{}, "kuv: image requests already in use"};
};

} // namespace kuv::detail
