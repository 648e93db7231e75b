// Lookups per second of the generated public suffix matchers against libpsl,
// over one host list built from the same Public Suffix List.
#include <kuv/part-http/public_suffix.hpp>

#include <benchmark/benchmark.h>
#include <libpsl.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

const std::vector<std::string>& hosts() {
    static const std::vector<std::string> list = [] {
        std::vector<std::string> rules;
        std::ifstream in(KUV_PUBLIC_SUFFIX_LIST);
        std::string line;
        while (std::getline(in, line)) {
            const auto rule = line.substr(0, line.find_first_of(" \t\r"));
            if (rule.empty() || rule.starts_with("//")) continue;
            rules.push_back(rule.starts_with("*.") ? "x" + rule.substr(1) : rule.starts_with("!") ? rule.substr(1) : rule);
        }
        // A mix of the usual kind of host (a name or two in front of a listed
        // suffix) with hosts under labels the list does not know.
        std::mt19937_64 random(7);
        const std::vector<std::string> names = {"www", "mail", "api", "static-content", "my-site", "cdn01"};
        std::vector<std::string> result;
        for (int i = 0; i < 10000; ++i) {
            const auto& name = names[random() % names.size()];
            result.push_back(i % 10 == 0 ? name + ".example.internal" : name + ".shop." + rules[random() % rules.size()]);
        }
        return result;
    }();
    return list;
}

void BM_KuvPublicSuffix(benchmark::State& state) {
    const auto& list = hosts();
    for (auto _ : state) {
        for (const auto& host : list) benchmark::DoNotOptimize(kuv::psl::public_suffix_len(host));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * list.size()));
}
BENCHMARK(BM_KuvPublicSuffix);

void BM_Libpsl(benchmark::State& state) {
    const auto& list = hosts();
    psl_ctx_t* psl = psl_load_file(KUV_PUBLIC_SUFFIX_LIST);
    for (auto _ : state) {
        for (const auto& host : list) benchmark::DoNotOptimize(psl_unregistrable_domain(psl, host.c_str()));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * list.size()));
    psl_free(psl);
}
BENCHMARK(BM_Libpsl);

}  // namespace
