// The libcurl callbacks of a transfer; each gets its `TransferState` as user
// pointer, runs on the worker thread, and lets nothing unwind into libcurl.
#pragma once

#include <curl/curl.h>

#include <cstddef>

namespace kuv::http {

std::size_t header_callback(char* line, std::size_t size, std::size_t count, void* state) noexcept;
std::size_t write_callback(char* data, std::size_t size, std::size_t count, void* state) noexcept;
std::size_t read_callback(char* buffer, std::size_t size, std::size_t count, void* state) noexcept;
int seek_callback(void* state, curl_off_t offset, int origin) noexcept;
int progress_callback(void* state, curl_off_t download_total, curl_off_t download_now, curl_off_t upload_total,
                      curl_off_t upload_now) noexcept;

}  // namespace kuv::http
