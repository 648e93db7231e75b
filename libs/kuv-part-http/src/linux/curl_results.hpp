// What a finished libcurl transfer tells: its error, its measurements.
#pragma once

#include "curl_library.hpp"

#include <kuv/part-http/error.hpp>
#include <kuv/part-http/transport.hpp>

namespace kuv::http {

Error map_curl_error(const CurlLibrary& library, CURLcode code);

TransferMetrics gather_metrics(const CurlLibrary& library, CURL* easy);

}  // namespace kuv::http
