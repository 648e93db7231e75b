#include <kuv/spec/placeholder.hpp>

#include <kuv/base/log.hpp>

#include <mutex>
#include <set>

namespace kuv::placeholder {

namespace {

struct Record {
    std::mutex mutex;
    std::set<std::string, std::less<>> kinds;
};

Record& record() {
    // Never freed: renderers may report from any thread until the process ends.
    static Record* shared = new Record();
    return *shared;
}

} // namespace

void report(std::string_view kind, std::string_view toolkit) {
    auto& shared = record();
    std::lock_guard lock(shared.mutex);
    if (!shared.kinds.emplace(kind).second) return;
    // The toolkit names the feature too: renderers of a toolkit come with its feature.
    log::warn("kuv_spec::placeholder",
              "no renderer for piece kind \"{}\" on {} — is the piece's {} feature enabled? (rendering a placeholder)", kind,
              toolkit, toolkit);
}

std::vector<std::string> recorded_kinds() {
    auto& shared = record();
    std::lock_guard lock(shared.mutex);
    return {shared.kinds.begin(), shared.kinds.end()};
}

} // namespace kuv::placeholder
