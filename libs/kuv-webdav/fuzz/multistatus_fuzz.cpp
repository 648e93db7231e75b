// Any body: the multistatus parse ends with a record or an error, never
// crashes, and every record it gives keeps its promises: hrefs unique and
// inside the endpoint, each resource with either its own status or properties.
#include <kuv/webdav/endpoint.hpp>
#include <kuv/webdav/multistatus.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto endpoint = *kuv::webdav::parse_endpoint("https://dav.example.org/files/");
    const auto copy = std::make_unique<std::uint8_t[]>(size);
    std::copy_n(data, size, copy.get());
    kuv::webdav::MultiStatusLimits limits;
    limits.max_nodes = 2'000;
    limits.max_responses = 100;
    auto parsed = kuv::webdav::MultiStatus::parse({copy.get(), size}, endpoint,
                                                   "https://dav.example.org/files/col/", limits);
    if (!parsed) return 0;
    std::set<std::string> hrefs;
    for (const auto& resource : parsed->resources) {
        if (!resource.href.starts_with("https://dav.example.org/files")) std::abort();
        if (!hrefs.insert(resource.href).second) std::abort();
        if (resource.status.has_value() == !resource.properties.empty()) std::abort();
        for (const auto& propstat : resource.properties)
            if (propstat.status < 100 || propstat.status > 599) std::abort();
    }
    return 0;
}
