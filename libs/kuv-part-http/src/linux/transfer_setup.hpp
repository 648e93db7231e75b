// Turning a `Start` command into a configured easy handle added to the multi
// handle; the libcurl callbacks that turn its progress into events.
#pragma once

#include "transfer_state.hpp"

#include <kuv/part-http/error.hpp>

#include <expected>

namespace kuv::http {

// Runs on the worker thread. On failure nothing is left behind.
std::expected<std::unique_ptr<TransferState>, Error> configure_transfer(const CurlLibrary& library, CURLM* multi,
                                                                       TransferSpec& spec);

// The upload size libcurl is told: -1 when unknown or past the signed range.
std::int64_t upload_size(const PreparedBody& body);

}  // namespace kuv::http
