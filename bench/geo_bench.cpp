// The locator and the great circle, per call: the GPS decoding computes a locator for every fix,
// and the distance screen recomputes both great-circle figures on every change.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "geo/greatcircle.h"
#include "geo/locator.h"

namespace {

using namespace zentrav;

// A handful of positions and locators spread over both hemispheres, cycled so that the branch
// predictor does not see one input only.
constexpr std::array<std::array<double, 2>, 4> kPositions = {
    {{39.4375, 2.7916666666666665}, {-33.8688, 151.2093}, {51.5, -0.125}, {-22.9068, -43.1729}}};
const std::array<std::string, 4> kLocators = {"JM19JK", "QF56OD", "IO91WM", "GG87JC"};
const std::array<std::string, 4> kDestinations = {"IN80", "JM19", "PM95TQ", "FN20XR"};

void BM_CALLOC(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& p = kPositions[i++ & 3];
        benchmark::DoNotOptimize(CALLOC(p[0], p[1]));
    }
}
BENCHMARK(BM_CALLOC);

void BM_QRA2LAT_QRA2LON(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string& l = kLocators[i++ & 3];
        benchmark::DoNotOptimize(QRA2LAT(l));
        benchmark::DoNotOptimize(QRA2LON(l));
    }
}
BENCHMARK(BM_QRA2LAT_QRA2LON);

void BM_RUMBO_DIST(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) {
        const std::size_t k = i++ & 3;
        benchmark::DoNotOptimize(RUMBO(kLocators[k], kDestinations[k]));
        benchmark::DoNotOptimize(DIST(kLocators[k], kDestinations[k]));
    }
}
BENCHMARK(BM_RUMBO_DIST);

}  // namespace
