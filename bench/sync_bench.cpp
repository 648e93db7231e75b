// The planner's sync pass against a real WebDAV server (lighttpd over TLS on
// loopback): a first pass of new documents (1,000, or the count given as the
// first argument, with the window of documents in flight as the second and
// the receipts per transaction as the third) and
// a second pass with nothing due, beside plain libcurl
// PUTs and GETs of the same files on one reused connection and bare listings
// of the same shards, in the same run. Requests are counted in the server's
// own log.
#include "support/hooked_store.hpp"
#include "support/planner.hpp"
#include "support/trusted_authority.hpp"

#include <ostrel/sync/sync_pass.hpp>

#include <kuv/async/thread_parker.hpp>
#include <kuv/sync-webdav/dav_remote_store.hpp>

#include <curl/curl.h>
#include <fmt/format.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <cstdlib>
#include <map>

namespace {

using Clock = std::chrono::steady_clock;
using ostrel::testing::planner_user;
using ostrel::testing::trusted_authority;
namespace fs = std::filesystem;

// Stands in only when the first argument is absent; an argument that is not a number, or is below
// 1, gives one document instead.
constexpr int default_document_count = 1000;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Processor time of the calling thread, user and system.
double thread_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Reads the whole file byte for byte; one that cannot be opened comes back as an empty string.
std::string read_file(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Returning the full byte count tells libcurl that the data was taken; a smaller count would make
// it abort the transfer.
std::size_t discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

// Plain libcurl on one easy handle (one kept-alive TLS connection): the floor
// any WebDAV client can reach for the same files.
class PlainTransfers {
public:
    // Options stay on the handle between transfers, so the certificate, the login and the sink are
    // set once here. The base is joined to each path with no separator added, so it has to end in
    // a slash.
    explicit PlainTransfers(std::string base) : m_base(std::move(base)), m_curl(curl_easy_init()) {
        curl_easy_setopt(m_curl, CURLOPT_CAINFO, trusted_authority().ca_file().c_str());
        curl_easy_setopt(m_curl, CURLOPT_USERNAME, planner_user.name.c_str());
        curl_easy_setopt(m_curl, CURLOPT_PASSWORD, planner_user.password.c_str());
        curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, discard);
    }
    ~PlainTransfers() { curl_easy_cleanup(m_curl); }

    void make_collection(const std::string& path) { perform(path, "MKCOL", nullptr); }
    void put(const std::string& path, const std::string& body) { perform(path, "PUT", &body); }
    void get(const std::string& path) { perform(path, "GET", nullptr); }

private:
    // Sends one request and waits for its end, so the body, which libcurl reads through the
    // caller's pointer without copying, need only live for this call.
    void perform(const std::string& path, const char* method, const std::string* body) {
        const std::string url = m_base + path;
        curl_easy_setopt(m_curl, CURLOPT_URL, url.c_str());
        // This replaces just the method word of the request; the body is governed by the two
        // options after it. Both are set on each call because the handle remembers them: a GET
        // after a PUT would otherwise still carry the last file.
        curl_easy_setopt(m_curl, CURLOPT_CUSTOMREQUEST, method);
        curl_easy_setopt(m_curl, CURLOPT_POSTFIELDS, body ? body->data() : nullptr);
        curl_easy_setopt(m_curl, CURLOPT_POSTFIELDSIZE, body ? static_cast<long>(body->size()) : 0L);
        curl_easy_setopt(m_curl, CURLOPT_NOBODY, 0L);
        // A throw means that the transfer itself failed; the HTTP status is not looked at.
        if (curl_easy_perform(m_curl) != CURLE_OK) throw std::runtime_error("plain transfer failed: " + url);
    }

    std::string m_base;
    CURL* m_curl;
};

// The server's log so far; lighttpd writes it when it stops.
std::vector<std::string> answered(kuv::webdav::testing::DavServer& server) {
    // The stop ends the open connections, so whatever runs next has to connect again. The list
    // covers the whole run so far, which is why main subtracts one length from another to get the
    // requests of a single pass.
    server.stop();
    auto requests = server.requests();
    server.start();
    return requests;
}

// Counts the lines from index from onwards, which must not exceed the length of the list. The
// callers end the prefix with a space so that it matches a whole method word.
std::size_t count_starting(const std::vector<std::string>& requests, std::size_t from, std::string_view prefix) {
    return static_cast<std::size_t>(std::count_if(requests.begin() + static_cast<std::ptrdiff_t>(from), requests.end(),
                                                   [&](const std::string& line) { return line.starts_with(prefix); }));
}

}  // namespace

int main(int argc, char** argv) {
    // atoi gives 0 for text that is not a number and max lifts it to 1, so the divisions by the
    // document count below never meet a zero.
    const int document_count = argc > 1 ? std::max(1, std::atoi(argv[1])) : default_document_count;
    ostrel::PassOptions options;
    if (argc > 2) options.in_flight = static_cast<std::size_t>(std::max(1, std::atoi(argv[2])));
    if (argc > 3) options.receipt_batch = static_cast<std::size_t>(std::max(1, std::atoi(argv[3])));
    curl_global_init(CURL_GLOBAL_DEFAULT);
    kuv::webdav::testing::DavServer server{kuv::webdav::testing::ServerKind::Lighttpd, ostrel::testing::tls_server()};
    auto remote = kuv::sync::build_remote_store(server.base_url(), planner_user.name,
                                                kuv::Secret::from_text(planner_user.password));
    if (!remote) {
        fmt::print(stderr, "no remote store for {}\n", server.base_url());
        return 1;
    }
    ostrel::testing::Planner planner;
    // Padding keeps the titles distinct and evenly long: 7 becomes "Document 0007". From 10000 on
    // they simply grow wider.
    for (int i = 0; i < document_count; ++i) planner.create(fmt::format("Document {:04}", i));

    std::map<std::string, int> calls;
    // Tallies the calls by operation name on their way to the real store. Only the passes go
    // through this wrapper; the bare listings below use the store directly and leave the tallies
    // alone.
    ostrel::testing::HookedStore counted(**remote, [&](const ostrel::testing::StoreCall& call) { ++calls[std::string(call.op)]; });
    double pass_cpu = 0;
    // Runs one sync pass to its end and returns its wall time in seconds, leaving the processor
    // time in pass_cpu and the tallies in calls. Each run overwrites both, so the first pass's
    // figures are copied out before the second starts.
    const auto pass = [&] {
        calls.clear();
        const auto start = Clock::now();
        const double cpu_start = thread_cpu_seconds();
        const auto problem = kuv::async::block_on(ostrel::sync_pass(counted, planner.store(), planner.sink(), options).boxed());
        if (problem) throw std::runtime_error("the pass reported a sync problem");
        pass_cpu = thread_cpu_seconds() - cpu_start;
        return seconds_since(start);
    };
    const double first = pass();
    const double first_cpu = pass_cpu;
    // Indexing adds a missing key with the value 0, so the summary built next names "write" even
    // if no write took place.
    const int first_writes = calls["write"];
    std::string first_calls;
    for (const auto& [op, count] : calls) first_calls += fmt::format(" {} {}", op, count);
    // The log is taken between the passes, outside their timers, so that restarting the server
    // does not count as sync time.
    const auto after_first = answered(server);
    const double second = pass();
    const int second_writes = calls["write"];
    const auto after_second = answered(server);

    // The listings alone, as the no-change pass makes them.
    auto start = Clock::now();
    const std::vector<std::string> root{std::string(ostrel::remote_collection)};
    auto shards = kuv::async::block_on((*remote)->list(root));
    if (!shards) throw std::runtime_error("listing failed");
    for (const auto& shard : *shards) {
        // Only the first character of a listed name is kept, so a name such as "3/" is listed as
        // "3".
        const std::vector<std::string> path{root.front(), shard.substr(0, 1)};
        if (!kuv::async::block_on((*remote)->list_entries(path))) throw std::runtime_error("listing failed");
    }
    const double listings = seconds_since(start);

    // The same files, as the first pass left them on the server.
    std::vector<std::pair<std::string, std::string>> files;
    // The bodies are loaded before any timer starts, so reading the disk is not charged to the
    // plain transfers. Only the file name is kept; the copies all go into one flat collection.
    for (const auto& entry : fs::recursive_directory_iterator(server.collection_folder() / ostrel::remote_collection))
        if (entry.is_regular_file()) files.emplace_back(entry.path().filename().string(), read_file(entry.path()));
    PlainTransfers plain(server.base_url());
    // The collection must exist before files are put into it. Making it here also opens the
    // connection, so the TLS handshake falls outside the PUT time.
    plain.make_collection("plain/");
    start = Clock::now();
    for (const auto& [name, body] : files) plain.put("plain/" + name, body);
    const double plain_put = seconds_since(start);
    start = Clock::now();
    // Fetches the copies that the loop above has just stored, so the PUTs have to come first.
    for (const auto& [name, body] : files) plain.get("plain/" + name);
    const double plain_get = seconds_since(start);

    // With 1,000 documents, 1,000 PUTs and 500 GETs this gives 1.50; listings and collection
    // requests are left out.
    const double document_requests = static_cast<double>(count_starting(after_first, 0, "PUT ") +
                                                         count_starting(after_first, 0, "GET ")) /
                                     document_count;
    fmt::print("sync, {} documents, {} in flight, {} receipts per transaction, lighttpd over TLS on loopback\n",
               document_count, options.in_flight, options.receipt_batch);
    fmt::print("  first pass:  {:8.3f} s ({} writes, {:.2f} ms per document; remote calls:{})\n", first, first_writes,
               first * 1000 / document_count, first_calls);
    fmt::print("               {:.3f} s of processor time on the pass's own thread\n", first_cpu);
    fmt::print("               {} requests: {} PUT, {} GET, {} PROPFIND, {} MKCOL; {:.2f} per document\n",
               after_first.size(), count_starting(after_first, 0, "PUT "), count_starting(after_first, 0, "GET "),
               count_starting(after_first, 0, "PROPFIND "), count_starting(after_first, 0, "MKCOL "),
               document_requests);
    // The log keeps growing, so 2,050 lines after the first pass and 2,067 after the second mean
    // 17 requests for the second.
    fmt::print("  second pass: {:8.3f} s ({} writes, {} requests; the bare listings {:.3f} s)\n", second,
               second_writes, after_second.size() - after_first.size(), listings);
    fmt::print("  plain libcurl PUT {:8.3f} s + GET {:8.3f} s = {:8.3f} s over {} files\n", plain_put, plain_get,
               plain_put + plain_get, files.size());
    // A ratio above 1 means the pass was slower: 6 s against 4 s of plain PUTs prints 1.50.
    fmt::print("  first pass / plain PUT: {:.2f}; / plain PUT+GET: {:.2f}\n", first / plain_put,
               first / (plain_put + plain_get));
    curl_global_cleanup();
    return 0;
}
