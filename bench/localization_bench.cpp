// Message resolution and number formatting once the bundles and formatters
// exist, and the cost of building the framework bundles at first use.
#include <kuv/localization/localizer.hpp>
#include <kuv/localization/lookup.hpp>
#include <kuv/localization/number_format.hpp>

#include <benchmark/benchmark.h>

namespace {

using namespace kuv::localization;

// Times message lookup, number formatting and bundle building separately. The two message cases
// call Localizer::init() before their loops, which keeps that call out of the measured time.
void BM_FormatFrameworkMessage(benchmark::State& state) {
    Localizer::init();
    std::vector<MessageArg> args{{"app", std::string("Ostrel")}};
    for (auto _ : state) benchmark::DoNotOptimize(format_message("kuv_about_app", "de", args));
}
BENCHMARK(BM_FormatFrameworkMessage);

void BM_FormatMissingMessageThroughEveryFallback(benchmark::State& state) {
    Localizer::init();
    for (auto _ : state) benchmark::DoNotOptimize(format_message("not_there", "zh-Hant-HK", {}));
}
BENCHMARK(BM_FormatMissingMessageThroughEveryFallback);

// The value grows by 1 before each call, so the first number formatted is 1235.5 and successive
// passes do not repeat the same input.
void BM_FormatNumberForLocale(benchmark::State& state) {
    double value = 1234.5;
    for (auto _ : state) benchmark::DoNotOptimize(format_number_for_locale("en", 0, value += 1));
}
BENCHMARK(BM_FormatNumberForLocale);

// Builds the bundles anew on every pass, so the figure is the full cost each time.
void BM_BuildFrameworkBundles(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(build_bundles(framework_catalog()));
}
BENCHMARK(BM_BuildFrameworkBundles);

} // namespace
