#include "transfer_state.hpp"

#include <unistd.h>

namespace kuv::http {

void release_body_source(BodySource& source) {
    if (const auto* file = std::get_if<body_source::File>(&source); file && file->descriptor >= 0)
        ::close(file->descriptor);
    source = body_source::None{};
}

TransferState::~TransferState() {
    if (header_list) library.slist_free_all(header_list);
    if (easy) library.easy_cleanup(easy);
    release_body_source(body);
}

void TransferState::deliver(TransportEvent event) const {
    if (sink) (*sink)(std::move(event));
}

}  // namespace kuv::http
