// Turning a `Start` command into a configured easy handle added to the multi
// handle; the libcurl callbacks that turn its progress into events.
//
// Certificate verification is set on explicitly for every transfer
// (CURLOPT_SSL_VERIFYPEER, CURLOPT_SSL_VERIFYHOST), never left to a default. A
// TransportConfig::ca_file replaces the trusted authorities: that is how tests
// trust their own authority without turning verification off.
// CURLOPT_SUPPRESS_CONNECT_HEADERS keeps a proxy's CONNECT answer from passing
// for the server's status line.
#pragma once

#include "transfer_state.hpp"

#include <kuv/part-http/error.hpp>

#include <expected>

namespace kuv::http {

// Runs on the worker thread, on a fresh or reset easy handle (null when none
// could be made), which the transfer then owns. On failure nothing is left behind.
std::expected<std::unique_ptr<TransferState>, Error> configure_transfer(const CurlLibrary& library, CURLM* multi,
                                                                       CURL* easy, TransferSpec& spec);

// The upload size libcurl is told: -1 when unknown or past the signed range.
std::int64_t upload_size(const PreparedBody& body);

}  // namespace kuv::http
