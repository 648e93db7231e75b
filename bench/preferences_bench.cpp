// One change of the preferences file store: load, parse, write a temporary
// file, flush it to the disk and rename it, with a file of `range` pairs.
#include <kuv/part-preferences/file_store.hpp>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

void BM_FileStoreSet(benchmark::State& state) {
    auto dir = std::filesystem::temp_directory_path() / ("kuv-bench-prefs-" + std::to_string(::getpid()));
    ::setenv("KUV_PREFS_DIR", dir.c_str(), 1);
    for (int i = 0; i < state.range(0); ++i)
        kuv::preferences::FileStore::set("kuv.nav.host" + std::to_string(i), "/lists/" + std::to_string(i));
    int n = 0;
    for (auto _ : state) benchmark::DoNotOptimize(kuv::preferences::FileStore::set("kuv.locale", std::to_string(n++)));
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_FileStoreSet)->Arg(2)->Arg(100);

} // namespace
